// Splitting and checking absolute URLs (RFC 3986 generic syntax, with the
// empty-path rule browsers apply to http-like schemes).
#include "vireo/url.hpp"

#include <array>
#include <string>

namespace vireo {
namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Changes ASCII letters only and doesn't depend on the locale.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lower(c);
    return out;
}

bool is_unreserved(char c) { return is_alpha(c) || is_digit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

bool is_sub_delim(char c) {
    static constexpr std::string_view kSubDelims = "!$&'()*+,;=";
    return kSubDelims.find(c) != std::string_view::npos;
}

// Schemes whose URLs always carry a host and whose empty path means "/".
bool needs_host(std::string_view scheme) {
    // Compared exactly, so the scheme must already be in lower case, as Url::parse makes it.
    static constexpr std::array<std::string_view, 5> kSchemes = {"http", "https", "ws", "wss", "ftp"};
    for (auto s : kSchemes)
        if (s == scheme) return true;
    return false;
}

std::string describe(char c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Unsigned, because a negative char would index outside kHex below. Space and control or
    // non-ASCII bytes are shown in hex, so a space reads as "byte 0x20".
    const auto byte = static_cast<unsigned char>(c);
    if (byte > 0x20 && byte < 0x7f) return std::string("'") + c + "'";
    return std::string("byte 0x") + kHex[byte >> 4] + kHex[byte & 0xf];
}

// Checks every character of one component; `allowed` decides the characters
// other than a percent escape, which must be followed by two hex digits.
template <class Allowed>
Result<void> check_component(std::string_view part, std::string_view what, Allowed allowed) {
    for (size_t i = 0; i < part.size(); ++i) {
        const char c = part[i];
        if (c == '%') {
            // Both digits must lie inside this component: "a%4" has i = 1 and size 3, so it fails
            // before part[i + 2] is read.
            if (i + 2 >= part.size() || !is_hex(part[i + 1]) || !is_hex(part[i + 2]))
                return fail("incomplete percent escape in the " + std::string(what));
            // Skips the two digits; the loop's own step skips the '%'.
            i += 2;
        } else if (!allowed(c)) {
            return fail("invalid character " + describe(c) + " in the " + std::string(what));
        }
    }
    return {};
}

// Path, query and fragment: printable ASCII except the characters that never
// appear unescaped in a URL (space, '"', '<', '>', '\').
bool is_rest_char(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte > 0x20 && byte < 0x7f && c != '"' && c != '<' && c != '>' && c != '\\';
}

Result<void> parse_authority(std::string_view authority, Url& url) {
    // Splits at the last '@'. An earlier one lands in the user information, where '@' is not
    // allowed, so "a@b@host" is an error and not a different host.
    if (auto at = authority.rfind('@'); at != std::string_view::npos) {
        const auto userinfo = authority.substr(0, at);
        auto ok = check_component(userinfo, "user information",
                                  [](char c) { return is_unreserved(c) || is_sub_delim(c) || c == ':'; });
        if (!ok) return fail(ok.error());
        url.userinfo = std::string(userinfo);
        authority.remove_prefix(at + 1);
    }

    std::string_view host, port;
    // Brackets are handled apart because the colons inside them would be taken for the start of a
    // port. They stay part of url.host, so "[::1]:80" gives the host "[::1]" and the port 80.
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) return fail("unterminated IPv6 address");
        host = authority.substr(0, close + 1);
        const auto inner = host.substr(1, host.size() - 2);
        if (inner.find(':') == std::string_view::npos) return fail("invalid IPv6 address");
        for (char c : inner)
            if (!is_hex(c) && c != ':' && c != '.')
                return fail("invalid character " + describe(c) + " in the IPv6 address");
        const auto after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return fail("invalid text after the IPv6 address");
            port = after.substr(1);
        }
    } else {
        // The first colon ends the host; a second one falls into the port and fails the digit
        // test, as in "a:1:2".
        const auto colon = authority.find(':');
        host = authority.substr(0, colon);
        if (colon != std::string_view::npos) port = authority.substr(colon + 1);
        auto ok = check_component(host, "host", [](char c) { return is_unreserved(c) || is_sub_delim(c); });
        if (!ok) return fail(ok.error());
    }
    url.host = lowered(host);

    // An empty port ("host:") means the default one.
    if (!port.empty()) {
        uint32_t value = 0;
        for (char c : port) {
            if (!is_digit(c)) return fail("invalid port \"" + std::string(port) + "\"");
            value = value * 10 + static_cast<uint32_t>(c - '0');
            // Tested after each digit, so `value` can't wrap on a long port: it is at most 65535 *
            // 10 + 9 before the test. Leading zeros are accepted, and "0080" gives 80.
            if (value > 65535) return fail("port out of range: " + std::string(port));
        }
        url.port = static_cast<uint16_t>(value);
    }
    return {};
}

}  // namespace

bool is_url_scheme(std::string_view name) {
    if (name.empty() || !is_alpha(name.front())) return false;
    for (char c : name)
        if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return false;
    return true;
}

Result<Url> Url::parse(std::string_view text) {
    // The first colon must end the scheme. In "/a:b" the text before it is "/a", which
    // is_url_scheme refuses.
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) return fail("not an absolute URL (no scheme): \"" + std::string(text) + "\"");
    const auto scheme = text.substr(0, colon);
    if (!is_url_scheme(scheme)) return fail("invalid URL scheme \"" + std::string(scheme) + "\"");

    Url url;
    url.scheme = lowered(scheme);
    auto rest = text.substr(colon + 1);

    // Fragment first: everything after the first '#'; then the query.
    if (auto hash = rest.find('#'); hash != std::string_view::npos) {
        url.fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    if (auto question = rest.find('?'); question != std::string_view::npos) {
        url.query = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }

    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const auto slash = rest.find('/');
        auto ok = parse_authority(rest.substr(0, slash), url);
        if (!ok) return fail(ok.error() + " in URL \"" + std::string(text) + "\"");
        url.has_authority = true;
        // The slash stays with the path: "//h/a" gives the authority "h" and the path "/a".
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
    }
    url.path = std::string(rest);

    // The pairs hold views into the strings of `url`, so those must not change inside this loop.
    for (auto [part, what] : {std::pair<std::string_view, std::string_view>{url.path, "path"},
                              {url.query, "query"},
                              {url.fragment, "fragment"}}) {
        auto ok = check_component(part, what, is_rest_char);
        if (!ok) return fail(ok.error() + " of URL \"" + std::string(text) + "\"");
    }

    // Also refuses "http:x", which has no authority and so no host. Other schemes may go without
    // one, as "mailto:x" does.
    if (needs_host(url.scheme)) {
        if (url.host.empty()) return fail("URL \"" + std::string(text) + "\" has no host");
        if (url.path.empty()) url.path = "/";
    }

    url.text = url.scheme + ":";
    if (url.has_authority) {
        url.text += "//";
        if (!url.userinfo.empty()) url.text += url.userinfo + "@";
        url.text += url.host;
        // A port that was written out stays here even when it is the default; origin() is what
        // drops it.
        if (url.port) url.text += ":" + std::to_string(*url.port);
    }
    url.text += url.path;
    if (!url.query.empty()) url.text += "?" + url.query;
    if (!url.fragment.empty()) url.text += "#" + url.fragment;
    return url;
}

std::optional<uint16_t> Url::default_port() const {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    return std::nullopt;
}

std::string Url::origin() const {
    if (!has_authority || host.empty()) return "null";
    // Appended piece by piece: g++ 12 at -O3 warns (-Wrestrict, a false
    // positive) about the inlined `scheme + "://" + host`.
    std::string out;
    out.append(scheme).append("://").append(host);
    if (port && port != default_port()) out.append(":").append(std::to_string(*port));
    return out;
}

}  // namespace vireo
