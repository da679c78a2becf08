// Reading accelerator strings.
#include "core/models/accelerator.hpp"

#include <array>
#include <vector>

namespace vireo {
namespace {

// before + "`token`" + after, built by appending: g++ 12 warns (-Wrestrict)
// wrongly on literal + string concatenations.
std::string quoted(std::string_view before, std::string_view token, std::string_view after) {
    return std::string(before).append("`").append(token).append("`").append(after);
}

std::string lower(std::string_view text) {
    std::string out(text);
    // Changes ASCII letters only, so the result does not depend on the locale.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The modifier a token names: its flag in `a`, or null.
bool* modifier(Accelerator& a, std::string_view token) {
    const std::string t = lower(token);
    // Aliases share one flag, so "Ctrl+Control+A" is refused as a repeated modifier. The returned
    // pointer lets the parser test the flag before setting it.
    if (t == "cmdorctrl" || t == "commandorcontrol" || t == "ctrl" || t == "control") return &a.ctrl;
    if (t == "cmd" || t == "command" || t == "super" || t == "meta") return &a.super;
    if (t == "alt" || t == "option") return &a.alt;
    if (t == "shift") return &a.shift;
    return nullptr;
}

// The canonical name of a key token, or empty when it names none.
std::string key_name(std::string_view token) {
    if (token.size() == 1) {
        const char c = token[0];
        if (c >= 'a' && c <= 'z') return std::string(1, static_cast<char>(c - 'a' + 'A'));
        // Other printable ASCII characters stand for themselves; space and control characters are
        // refused, and the space key is written "space".
        if (c > ' ' && c < 0x7f) return std::string(token);
        return {};
    }
    const std::string t = lower(token);
    if (t.size() <= 3 && t[0] == 'f') {
        int n = 0;
        // A non-digit pushes n to 100 or more, out of range for good: "f12" gives 1, then 12,
        // while "f1x" gives 1, then 100. The test on t[1] refuses leading zeros such as "f05",
        // whose value alone would pass.
        for (char c : t.substr(1)) n = (c >= '0' && c <= '9') ? n * 10 + (c - '0') : 100;
        if (n >= 1 && n <= 24 && t[1] != '0') return std::string("F").append(std::to_string(n));
        return {};
    }
    static const std::array<std::pair<std::string_view, std::string_view>, 21> names = {{
        {"enter", "Enter"},         {"return", "Enter"},      {"escape", "Escape"},
        {"esc", "Escape"},          {"space", "Space"},       {"tab", "Tab"},
        {"backspace", "Backspace"}, {"delete", "Delete"},     {"del", "Delete"},
        {"insert", "Insert"},       {"home", "Home"},         {"end", "End"},
        {"pageup", "PageUp"},       {"pagedown", "PageDown"}, {"up", "Up"},
        {"down", "Down"},           {"left", "Left"},         {"right", "Right"},
        {"arrowup", "Up"},          {"arrowdown", "Down"},    {"plus", "Plus"},
    }};
    for (const auto& [name, canonical] : names)
        if (t == name) return std::string(canonical);
    if (t == "arrowleft") return "Left";
    if (t == "arrowright") return "Right";
    return {};
}

}  // namespace

// Reads modifiers in any order followed by exactly one key. The text is split at each plus sign,
// with a final plus key taken off first since it would look like a separator.
Result<Accelerator> parse_accelerator(std::string_view text) {
    const auto invalid = [&](std::string_view why) {
        return fail("invalid accelerator `" + std::string(text) + "`: " + std::string(why));
    };
    std::vector<std::string_view> tokens;
    std::string_view rest = text;
    // A trailing "++" is the plus key.
    bool plus_key = rest.size() >= 2 && rest.substr(rest.size() - 2) == "++";
    // "Ctrl++" leaves "Ctrl" with plus_key set; "++" and "+" leave nothing and mean the bare plus
    // key.
    if (plus_key) rest.remove_suffix(2);
    else if (rest == "+") rest = {}, plus_key = true;
    if (!rest.empty()) {
        for (size_t start = 0;;) {
            const size_t at = rest.find('+', start);
            tokens.push_back(rest.substr(start, at == std::string_view::npos ? at : at - start));
            if (at == std::string_view::npos) break;
            start = at + 1;
        }
    }
    Accelerator a;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const std::string_view token = tokens[i];
        // Catches a doubled, leading or trailing separator, as in "Ctrl+", which splits into
        // "Ctrl" and an empty part.
        if (token.empty()) return invalid("empty part");
        // With plus_key set no token counts as last, so each one must be a modifier: "Ctrl++"
        // passes, "A++" is refused.
        const bool last = i + 1 == tokens.size() && !plus_key;
        if (bool* flag = modifier(a, token)) {
            if (last) return invalid("no key after the modifiers");
            if (*flag) return invalid(quoted("modifier ", token, " given twice"));
            *flag = true;
            continue;
        }
        if (!last) return invalid(quoted("", token, " is not a modifier; the key comes last"));
        a.key = key_name(token);
        if (a.key.empty()) return invalid(quoted("unknown key ", token, ""));
    }
    if (plus_key) a.key = "Plus";
    // Only empty text gets this far without a key; the loop has already refused modifiers standing
    // alone.
    if (a.key.empty()) return invalid("no key");
    return a;
}

// Writes modifiers in a fixed order whatever the input order, so "shift+ctrl+k" comes back as
// "Ctrl+Shift+K". The plus key is written "Plus", which parses again without the special case.
std::string accelerator_text(const Accelerator& a) {
    std::string out;
    if (a.ctrl) out += "Ctrl+";
    if (a.super) out += "Super+";
    if (a.alt) out += "Alt+";
    if (a.shift) out += "Shift+";
    return out + a.key;
}

}  // namespace vireo
