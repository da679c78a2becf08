// The app-local scheme handler: turns a request URL into a response served
// from the asset table. Only the URL matters; method, headers and body of the
// request are ignored, and every request gets an answer.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/assets/page_csp.hpp"
#include "vireo/assets.hpp"
#include "vireo/config.hpp"

namespace vireo {

struct SchemeResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;  // in sending order
    std::vector<std::uint8_t> body;
};

// The lookup path of a request URL in the scheme's own form
// ("vireo://localhost/assets/a.svg?x" -> "assets/a.svg"): query and fragment
// cut off, one trailing '/' removed, percent-decoded and read as UTF-8 (ill-
// formed bytes become U+FFFD), "index.html" when empty, one leading '/'
// removed. Another host than localhost gives "index.html".
std::string asset_lookup_path(std::string_view url);

// The asset key of a lookup path: segments split at '/' and '\', empty and
// "." segments dropped, ".." kept, joined under a leading '/'.
std::string asset_key_for(std::string_view lookup_path);

// The content type of a prepared body served for `lookup_path`: a sniffed
// type unless the path ends with ".svg", else the type of the path's suffix.
std::string_view asset_content_type(std::span<const std::uint8_t> body, std::string_view lookup_path);

// Answers one request. `window_origin` is the Access-Control-Allow-Origin
// value of the requesting view; `nonce` supplies random bytes for the nonces
// of a configured content security policy (a std::random_device when empty).
SchemeResponse serve_asset(const AssetTable& assets, const SecurityConfig& security, std::string_view url,
                           std::string_view window_origin, const NonceSource& nonce = {});

}  // namespace vireo
