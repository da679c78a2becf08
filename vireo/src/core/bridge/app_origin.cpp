/*
 * Builds the app-local addresses and rewrites them by swapping prefixes, parsing a URL only where
 * an arbitrary address needs its origin. to_scheme_form() and to_web_form() exchange the results
 * of web_prefix() and scheme_prefix() and keep the rest of the text, so they undo each other as
 * long as both get the same use_https.
 */
#include "core/bridge/app_origin.hpp"

#include "vireo/names.hpp"
#include "vireo/url.hpp"

namespace vireo {
namespace {

// The closing dot is part of the prefix, so a host that merely begins with the scheme's name does
// not match.
std::string web_prefix(bool use_https) {
    std::string prefix = use_https ? "https://" : "http://";
    prefix.append(kAppScheme).append(".");
    return prefix;
}

std::string scheme_prefix() {
    std::string prefix(kAppScheme);
    prefix += "://";
    return prefix;
}

}  // namespace

std::string app_local_origin(bool windows_form, bool use_https) {
    if (windows_form) return (use_https ? "https://" : "http://") + std::string(kAppHost);
    return scheme_prefix() + "localhost";
}

std::string window_origin(std::string_view address, bool windows_form, bool use_https) {
    const auto url = Url::parse(address);
    if (!url) return app_local_origin(windows_form, use_https);
    if ((url->scheme == "http" || url->scheme == "https") && !url->host.empty()) return url->origin();
    if (windows_form) return (use_https ? "https://" : "http://") + url->scheme + ".localhost";
    return url->scheme + "://" + url->host;
}

std::string window_origin(const WindowConfig& window, bool windows_form) {
    if (window.url.kind == WindowUrl::Kind::App) return app_local_origin(windows_form, window.use_https_scheme);
    return window_origin(window.url.text, windows_form, window.use_https_scheme);
}

bool is_app_local_request(std::string_view url, bool use_https) { return url.starts_with(web_prefix(use_https)); }

std::optional<std::string> to_scheme_form(std::string_view url, bool use_https) {
    const std::string prefix = web_prefix(use_https);
    if (!url.starts_with(prefix)) return std::nullopt;
    return scheme_prefix() + std::string(url.substr(prefix.size()));
}

std::string to_web_form(std::string_view url, bool use_https) {
    const std::string prefix = scheme_prefix();
    if (!url.starts_with(prefix)) return std::string(url);
    return web_prefix(use_https) + std::string(url.substr(prefix.size()));
}

std::string window_address(const WindowUrl& url) {
    if (url.kind != WindowUrl::Kind::App) return url.text;
    // Leading slashes go because the prefix below already ends in one: "/a.html" and "a.html" give
    // the same address.
    std::string_view path = url.text;
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    return std::string(kAppScheme) + "://localhost/" + std::string(path);
}

}  // namespace vireo
