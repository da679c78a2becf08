/*
 * Rewrites one page and its policy together, so that the nonces in the markup and in the header
 * agree. The configured policy, given as text or as a structured list, is first parsed into an
 * ordered list of directives. Placeholders in the page are then replaced, and the nonces made
 * there are merged with the matching hashes into the script and style directives. Serializing the
 * list gives the header value, while the page is changed in place.
 */
#include "core/assets/page_csp.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/text/base64.hpp"

namespace vireo {
namespace {

using Directive = std::pair<std::string, std::vector<std::string>>;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// Folds ASCII letters only. Passing both end iterators makes texts of different length unequal
// instead of reading past the shorter one.
bool iequals(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

std::vector<std::string> split_words(std::string_view text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_space(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !is_space(text[i])) ++i;
        if (i > start) words.emplace_back(text.substr(start, i - start));
    }
    return words;
}

std::vector<Directive> parse_policy(const Csp& policy) {
    std::vector<Directive> directives;
    if (const auto* text = std::get_if<std::string>(&policy)) {
        std::string_view rest = *text;
        while (!rest.empty()) {
            const std::size_t semi = rest.find(';');
            auto words = split_words(rest.substr(0, semi));
            // Empty pieces are dropped: "img-src *; ;" gives the single directive img-src with the
            // source *.
            if (!words.empty()) {
                std::string name = std::move(words.front());
                words.erase(words.begin());
                directives.emplace_back(std::move(name), std::move(words));
            }
            // Without a further semicolon the substr above already took the whole rest, and the
            // empty view ends the loop.
            rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
        }
    } else {
        for (const auto& [name, sources] : std::get<1>(policy)) directives.emplace_back(name, sources);
    }
    return directives;
}

std::string serialize_policy(const std::vector<Directive>& directives) {
    std::string out;
    for (const auto& [name, sources] : directives) {
        if (!out.empty()) out += "; ";
        out += name;
        for (const auto& source : sources) out.append(" ").append(source);
    }
    return out;
}

// Replaces each occurrence of `placeholder` with a new nonce and returns the
// nonces in order.
std::vector<std::string> fill_nonces(std::string& html, std::string_view placeholder, const NonceSource& nonce) {
    std::vector<std::string> nonces;
    for (std::size_t at = html.find(placeholder); at != std::string::npos; at = html.find(placeholder, at)) {
        const auto bytes = nonce();
        nonces.push_back(base64_encode(bytes));
        html.replace(at, placeholder.size(), nonces.back());
        // Continues behind the inserted nonce, so the search does not scan its text again.
        at += nonces.back().size();
    }
    return nonces;
}

void extend(std::vector<Directive>& directives, std::string_view name, const std::vector<std::string>& nonces,
            std::span<const HashSource> hashes, HashKind kind) {
    // Takes the first directive of that name in any letter case; a later duplicate stays as it
    // was.
    auto it = std::find_if(directives.begin(), directives.end(),
                           [&](const Directive& d) { return iequals(d.first, name); });
    if (it == directives.end()) {
        directives.emplace_back(std::string(name), std::vector<std::string>{});
        // emplace_back may reallocate the vector, so the iterator has to be taken anew.
        it = std::prev(directives.end());
    }
    auto& sources = it->second;
    // Compares sources exactly, case included, and keeps the existing ones in front of the added
    // ones.
    auto add = [&](std::string source) {
        if (std::find(sources.begin(), sources.end(), source) == sources.end()) sources.push_back(std::move(source));
    };
    add("'self'");
    for (const auto& n : nonces) add("'nonce-" + n + "'");
    for (const auto& h : hashes) {
        if (h.kind == kind) add(std::string(h.source));
    }
}

}  // namespace

std::string apply_page_csp(std::string& html, const Csp& policy, std::span<const HashSource> hashes,
                           const NonceSource& nonce) {
    auto directives = parse_policy(policy);
    // Both fills must run before the extend calls, which need the finished nonce lists.
    const auto script_nonces = fill_nonces(html, kScriptNoncePlaceholder, nonce);
    const auto style_nonces = fill_nonces(html, kStyleNoncePlaceholder, nonce);
    extend(directives, "script-src", script_nonces, hashes, HashKind::Script);
    extend(directives, "style-src", style_nonces, hashes, HashKind::Style);
    return serialize_policy(directives);
}

}  // namespace vireo
