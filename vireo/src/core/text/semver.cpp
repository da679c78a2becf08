// Semantic versions: major.minor.patch, then optional "-pre" and "+build",
// each a dot-separated list of identifiers made of [0-9A-Za-z-]. Numeric
// parts (and numeric pre-release identifiers) have no leading zeros.
#include <charconv>
#include <string>

#include "vireo/config.hpp"

namespace vireo {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ident_char(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'; }
// True for an empty string, which is why parse_number tests for that first.
bool all_digits(std::string_view s) {
    for (char c : s)
        if (!is_digit(c)) return false;
    return true;
}

Result<uint64_t> parse_number(std::string_view part, std::string_view name) {
    if (part.empty() || !all_digits(part)) return fail("the " + std::string(name) + " number must be digits");
    if (part.size() > 1 && part.front() == '0') return fail("the " + std::string(name) + " number has a leading zero");
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    // Only digits get this far, so what fails here is the range: 18446744073709551616 no longer
    // fits in 64 bits.
    if (ec != std::errc{} || end != part.data() + part.size())
        return fail("the " + std::string(name) + " number is too large");
    return value;
}

// Goes from dot to dot and stops at the first fault. An empty list, a doubled dot or a dot at
// either end yields an empty identifier, which is an error.
Result<void> check_identifiers(std::string_view list, std::string_view name, bool numeric_no_leading_zero) {
    size_t start = 0;
    while (true) {
        const auto dot = list.find('.', start);
        const auto id = list.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (id.empty()) return fail("empty " + std::string(name) + " identifier");
        for (char c : id)
            if (!is_ident_char(c))
                return fail("invalid character in " + std::string(name) + " identifier \"" + std::string(id) + "\"");
        // Applies to identifiers made of digits alone: "01" fails, while "0" and "0a" pass. Build
        // lists are checked without this rule, so "+001" is accepted.
        if (numeric_no_leading_zero && id.size() > 1 && id.front() == '0' && all_digits(id))
            return fail(std::string(name) + " identifier \"" + std::string(id) + "\" has a leading zero");
        if (dot == std::string_view::npos) return {};
        start = dot + 1;
    }
}

}  // namespace

Result<SemVer> SemVer::parse(std::string_view text) {
    const auto invalid = [&](const std::string& why) {
        return fail("invalid version \"" + std::string(text) + "\": " + why);
    };

    auto core = text;
    std::string_view pre, build;
    // The flags tell "1.0.0-" from "1.0.0": the empty text after a sign must still reach
    // check_identifiers and fail there.
    bool has_pre = false, has_build = false;
    // Cut off before the search for '-', because a build may contain hyphens: "1.0.0+a-b" has the
    // build "a-b" and no pre-release.
    if (auto plus = core.find('+'); plus != std::string_view::npos) {
        build = core.substr(plus + 1);
        core = core.substr(0, plus);
        has_build = true;
    }
    // The first dash splits; later ones belong to the identifiers, so "1.0.0-x-y" has the
    // pre-release "x-y".
    if (auto dash = core.find('-'); dash != std::string_view::npos) {
        pre = core.substr(dash + 1);
        core = core.substr(0, dash);
        has_pre = true;
    }

    SemVer v;
    uint64_t* fields[] = {&v.major, &v.minor, &v.patch};
    static constexpr std::string_view kNames[] = {"major", "minor", "patch"};
    for (int i = 0; i < 3; ++i) {
        const auto dot = core.find('.');
        if ((i < 2) == (dot == std::string_view::npos)) return invalid("expected major.minor.patch");
        auto number = parse_number(core.substr(0, dot), kNames[i]);
        if (!number) return invalid(number.error());
        *fields[i] = *number;
        core = i < 2 ? core.substr(dot + 1) : std::string_view{};
    }
    if (has_pre) {
        if (auto ok = check_identifiers(pre, "pre-release", true); !ok) return invalid(ok.error());
        v.pre = std::string(pre);
    }
    if (has_build) {
        if (auto ok = check_identifiers(build, "build", false); !ok) return invalid(ok.error());
        v.build = std::string(build);
    }
    return v;
}

std::string SemVer::to_string() const {
    std::string out = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    // parse refuses an empty list after its sign, so for a parsed version an empty member means
    // the sign was absent, and leaving it out restores the text.
    if (!pre.empty()) out += "-" + pre;
    if (!build.empty()) out += "+" + build;
    return out;
}

}  // namespace vireo
