/*
 * Answers a request URL with an asset, its headers and, for HTML, its security policy. The URL is
 * reduced to a lookup path, which is normalised into a key and tried against the table together
 * with a few fallbacks. The key that was found decides whether the body is treated as HTML, while
 * the requested path helps to choose the content type. The body is prepared before its type is
 * determined, and the headers are assembled last.
 */
#include "core/assets/scheme.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <random>

#include "core/text/lossy_utf8.hpp"
#include "core/assets/sniff.hpp"
#include "vireo/diagnostics.hpp"
#include "vireo/names.hpp"

namespace vireo {
namespace {

constexpr std::string_view kIndexKey = "/index.html";

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "%XX" becomes the byte XX; any other '%' stays as it is.
std::vector<std::uint8_t> percent_decode(std::string_view text) {
    std::vector<std::uint8_t> out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text, so a trailing "%4" stays literal. For "%2F" hi is
        // 2 and lo is 15, which gives 2 * 16 + 15 = 47, the byte '/'.
        const int hi = i + 2 < text.size() && text[i] == '%' ? hex_value(text[i + 1]) : -1;
        const int lo = hi >= 0 ? hex_value(text[i + 2]) : -1;
        if (lo >= 0) {
            out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
            i += 2;
        } else {
            out.push_back(static_cast<std::uint8_t>(text[i]));
        }
    }
    return out;
}

std::span<const std::uint8_t> as_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

bool ends_with(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string_view suffix_content_type(std::string_view lookup_path) {
    const std::size_t dot = lookup_path.rfind('.');
    // Without a dot the whole path serves as the suffix. The comparison is case-sensitive, so
    // "app.JS" matches no row and gets the text/html default.
    const std::string_view suffix = dot == std::string_view::npos ? lookup_path : lookup_path.substr(dot + 1);
    struct Row {
        std::string_view suffix;
        std::string_view type;
    };
    static constexpr std::array<Row, 16> kTypes = {{
        {"css", "text/css"},
        {"less", "text/css"},
        {"sass", "text/css"},
        {"styl", "text/css"},
        {"csv", "text/csv"},
        {"html", "text/html"},
        {"ico", "image/vnd.microsoft.icon"},
        {"js", "text/javascript"},
        {"mjs", "text/javascript"},
        {"json", "application/json"},
        {"jsonld", "application/ld+json"},
        {"mp4", "video/mp4"},
        {"bin", "application/octet-stream"},
        {"rtf", "application/rtf"},
        {"svg", "image/svg+xml"},
        {"txt", "text/plain"},
    }};
    for (const Row& row : kTypes) {
        if (row.suffix == suffix) return row.type;
    }
    return "text/html";
}

std::array<std::uint8_t, 16> random_device_nonce() {
    std::random_device device;
    std::array<std::uint8_t, 16> bytes{};
    // Four device calls fill the array, each supplying 32 bits that are split into four bytes,
    // lowest first.
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        const auto v = device();
        for (std::size_t k = 0; k < 4; ++k) bytes[i + k] = static_cast<std::uint8_t>(v >> (8 * k));
    }
    return bytes;
}

// Holds the key that matched, which after a fallback differs from the one requested, along with
// the decompressed bytes.
struct Found {
    std::string key;
    std::vector<std::uint8_t> bytes;
};

// The fallback chain: the path's own key, then with ".html", then with
// "/index.html", then the entry page. A stream that does not decompress
// counts as not found.
std::optional<Found> look_up(const AssetTable& assets, const std::string& lookup_path) {
    std::string key = asset_key_for(lookup_path);
    if (auto bytes = assets.get(key)) return Found{std::move(key), std::move(*bytes)};

    // For "docs" the keys tried are "/docs", then "/docs.html", "/docs/index.html" and finally
    // "/index.html".
    const std::array<std::string, 3> fallbacks = {
        asset_key_for(lookup_path + ".html"),
        asset_key_for(lookup_path + "/index.html"),
        std::string(kIndexKey),
    };
    for (const std::string& next : fallbacks) {
        diag::debug("asset `" + lookup_path + "` not found; fallback to " + next);
        if (auto bytes = assets.get(next)) return Found{next, std::move(*bytes)};
    }
    return std::nullopt;
}

}  // namespace

std::string asset_lookup_path(std::string_view url) {
    // The cut comes before decoding, so an escaped "%3F" remains part of the path instead of
    // starting a query.
    url = url.substr(0,
                     std::find_if(url.begin(), url.end(), [](char c) { return c == '?' || c == '#'; }) - url.begin());

    constexpr std::string_view kHostPart = "://localhost";
    std::string_view path;
    // A URL with another scheme or host leaves path empty, which leads to "index.html" below.
    if (url.starts_with(kAppScheme) && url.substr(kAppScheme.size()).starts_with(kHostPart))
        path = url.substr(kAppScheme.size() + kHostPart.size());
    if (path.ends_with('/')) path.remove_suffix(1);

    // Without escapes the decoded bytes are the path itself: most requests.
    if (path.find('%') == std::string_view::npos && is_valid_utf8(as_bytes(path))) {
        if (path.empty()) return "index.html";
        if (path.front() == '/') path.remove_prefix(1);
        return std::string(path);
    }
    // Decoding makes a single pass: "%2525" becomes "%25" and is not decoded again. The leading
    // '/' is removed afterwards, so an escaped one counts as well.
    std::string decoded = utf8_lossy(percent_decode(path));
    if (decoded.empty()) return "index.html";
    if (decoded.front() == '/') decoded.erase(0, 1);
    return decoded;
}

std::string asset_key_for(std::string_view lookup_path) {
    std::string key;
    key.reserve(lookup_path.size() + 1);
    std::size_t start = 0;
    // Runs one step past the end so that the end acts as a separator and the last segment is added
    // too. "a//./b" becomes "/a/b".
    for (std::size_t i = 0; i <= lookup_path.size(); ++i) {
        if (i < lookup_path.size() && lookup_path[i] != '/' && lookup_path[i] != '\\') continue;
        const std::string_view segment = lookup_path.substr(start, i - start);
        if (!segment.empty() && segment != ".") {
            key += '/';
            key += segment;
        }
        start = i + 1;
    }
    // A path of only separators and "." segments has the key "/".
    if (key.empty()) key.push_back('/');
    return key;
}

std::string_view asset_content_type(std::span<const std::uint8_t> body, std::string_view lookup_path) {
    // An SVG that opens with an XML declaration would be sniffed as text/xml, so its suffix
    // decides instead.
    if (!ends_with(lookup_path, ".svg")) {
        if (auto sniffed = sniff_content_type(body); sniffed && *sniffed != "text/plain") return *sniffed;
    }
    return suffix_content_type(lookup_path);
}

SchemeResponse serve_asset(const AssetTable& assets, const SecurityConfig& security, std::string_view url,
                           std::string_view window_origin, const NonceSource& nonce) {
    const std::string lookup_path = asset_lookup_path(url);
    SchemeResponse response;
    std::optional<Found> found = look_up(assets, lookup_path);
    // Reached only when the entry page is also missing or fails to decompress. This response
    // carries none of the configured headers.
    if (!found) {
        const std::string message = "asset not found: " + lookup_path;
        diag::error(message);
        response.status = 500;
        response.headers.emplace_back("Content-Type", "text/plain");
        response.headers.emplace_back("Access-Control-Allow-Origin", window_origin);
        response.body.assign(message.begin(), message.end());
        return response;
    }

    std::vector<std::uint8_t>& body = found->bytes;
    std::string policy;
    // Tests the found key rather than the path, so a request for "docs" answered by "/index.html"
    // is still handled as a page.
    if (ends_with(found->key, ".html")) {
        if (security.csp) {
            std::string html = utf8_lossy(body);
            policy = apply_page_csp(html, *security.csp, assets.script_hashes(found->key),
                                    nonce ? nonce : NonceSource(random_device_nonce));
            body.assign(html.begin(), html.end());
        } else if (!is_valid_utf8(body)) {
            const std::string text = utf8_lossy(body);
            body.assign(text.begin(), text.end());
        }
    }

    response.headers.reserve((security.headers ? security.headers->size() : 0) + 3);
    // assign replaces the whole list, so it has to run before the other headers are appended.
    if (security.headers) response.headers.assign(security.headers->begin(), security.headers->end());
    response.headers.emplace_back("Access-Control-Allow-Origin", window_origin);
    response.headers.emplace_back("Content-Type", asset_content_type(body, lookup_path));
    // Empty when no policy is configured or the asset is not HTML; an extended policy has at least
    // its two directives.
    if (!policy.empty()) response.headers.emplace_back("Content-Security-Policy", std::move(policy));
    response.body = std::move(body);
    return response;
}

}  // namespace vireo
