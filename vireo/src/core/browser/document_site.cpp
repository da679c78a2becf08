// Reading a document's site from its address: only the scheme and the
// authority matter, read the way the URL Standard reads them for the schemes
// whose origin is a tuple (https://url.spec.whatwg.org/#origin), so a path,
// query or fragment (backslashes, spaces, anything) never changes the site.
#include "core/browser/document_site.hpp"

#include <array>

namespace vireo {
namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Schemes whose documents never have a tuple origin.
bool is_opaque_scheme(std::string_view scheme) {
    static constexpr std::array<std::string_view, 5> kOpaque = {"data", "about", "javascript", "file", "blob"};
    for (auto s : kOpaque)
        if (s == scheme) return true;
    return false;
}

std::optional<uint16_t> default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    return std::nullopt;
}

// A host name as it appears in a canonical address: letters, digits and the
// few marks host names and IPv4 addresses use; IPv6 literals are bracketed.
bool is_host(std::string_view host) {
    if (host.empty()) return false;
    if (host.front() == '[') {
        if (host.size() < 3 || host.back() != ']') return false;
        for (char c : host.substr(1, host.size() - 2))
            if (!is_digit(c) && !(lower(c) >= 'a' && lower(c) <= 'f') && c != ':' && c != '.') return false;
        return true;
    }
    for (char c : host)
        if (!is_alpha(c) && !is_digit(c) && c != '-' && c != '.' && c != '_') return false;
    return true;
}

std::optional<DocumentSite> tuple_site(std::string_view address) {
    const auto colon = address.find(':');
    if (colon == std::string_view::npos || colon == 0 || !is_alpha(address.front())) return std::nullopt;
    DocumentSite site;
    for (char c : address.substr(0, colon)) {
        if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
        site.scheme += lower(c);
    }
    if (is_opaque_scheme(site.scheme)) return std::nullopt;
    auto rest = address.substr(colon + 1);
    if (!rest.starts_with("//")) return std::nullopt;  // no authority: opaque
    rest.remove_prefix(2);
    // The authority ends at the path, query or fragment; a backslash ends it
    // too, as it does for http(s).
    auto authority = rest.substr(0, rest.find_first_of("/?#\\"));
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view host = authority, port;
    const auto close = authority.rfind(']');
    const auto port_colon = authority.find(':', close == std::string_view::npos ? 0 : close);
    if (port_colon != std::string_view::npos) {
        host = authority.substr(0, port_colon);
        port = authority.substr(port_colon + 1);
    }
    if (!is_host(host)) return std::nullopt;
    for (char c : host) site.host += lower(c);
    if (!port.empty()) {
        uint32_t value = 0;
        for (char c : port) {
            if (!is_digit(c)) return std::nullopt;
            value = value * 10 + static_cast<uint32_t>(c - '0');
            if (value > 65535) return std::nullopt;
        }
        if (value != default_port(site.scheme)) site.port = static_cast<uint16_t>(value);
    }
    return site;
}

}  // namespace

std::string DocumentSite::key() const {
    std::string out;
    out.append(scheme).append("://").append(host);
    if (port) out.append(":").append(std::to_string(*port));
    return out;
}

std::string DocumentSite::display() const {
    std::string out = scheme == "https" ? std::string() : scheme + "://";
    out += host;
    if (port) out.append(":").append(std::to_string(*port));
    return out;
}

std::optional<DocumentSite> document_site(std::string_view address) {
    // A blob: document has the origin of the document that made it, which
    // its address carries: "blob:https://app.example/<uuid>".
    constexpr std::string_view kBlob = "blob:";
    if (address.size() > kBlob.size()) {
        bool blob = true;
        for (size_t i = 0; i < kBlob.size(); ++i) blob = blob && lower(address[i]) == kBlob[i];
        if (blob) return tuple_site(address.substr(kBlob.size()));
    }
    return tuple_site(address);
}

std::optional<DocumentSite> requesting_site(std::string_view committed_address, bool navigation_pending) {
    if (navigation_pending) return std::nullopt;
    return document_site(committed_address);
}

}  // namespace vireo
