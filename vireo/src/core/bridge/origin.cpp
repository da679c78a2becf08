#include "core/bridge/origin.hpp"

#include <optional>
#include <string>

namespace vireo {
namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The parts of an absolute hierarchical URL that the decision needs. Only
// well-formed authorities are accepted: no user information, a host of
// letters, digits, '-' and '.', and an optional all-digit port.
struct Authority {
    std::string scheme;  // lower-cased
    std::string host;    // lower-cased
    bool has_port = false;
};

std::optional<Authority> parse_authority(std::string_view url) {
    const size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 || !is_alpha(url[0])) return std::nullopt;
    Authority out;
    for (char c : url.substr(0, colon)) {
        if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
        out.scheme.push_back(lower(c));
    }
    std::string_view rest = url.substr(colon + 1);
    if (rest.substr(0, 2) != "//") return std::nullopt;
    rest.remove_prefix(2);
    const size_t end = rest.find_first_of("/?#");
    const std::string_view authority = rest.substr(0, end);

    std::string_view host = authority;
    if (const size_t port_at = authority.rfind(':'); port_at != std::string_view::npos) {
        const std::string_view port = authority.substr(port_at + 1);
        for (char c : port) {
            if (!is_digit(c)) return std::nullopt;
        }
        host = authority.substr(0, port_at);
        // An empty port ("host:/") is a port all the same: the engine never
        // reports one, so only an address made by hand has it.
        out.has_port = true;
    }
    if (host.empty()) return std::nullopt;
    for (char c : host) {
        // Rejects '@' (user information), '\\', '%', spaces, brackets and
        // anything else a plain DNS name does not contain.
        if (!is_alpha(c) && !is_digit(c) && c != '-' && c != '.') return std::nullopt;
        out.host.push_back(lower(c));
    }
    return out;
}

bool is_local(std::string_view url, std::string_view served_origin) {
    const auto parts = parse_authority(url);
    const auto served = parse_authority(served_origin);
    return parts && served && !parts->has_port && !served->has_port && parts->scheme == served->scheme &&
           parts->host == served->host;
}

}  // namespace

Origin origin_of(std::string_view document_url, std::string_view served_origin) {
    Origin origin;
    origin.kind = is_local(document_url, served_origin) ? Origin::Kind::Local : Origin::Kind::Remote;
    origin.url = std::string(document_url);
    return origin;
}

}  // namespace vireo
