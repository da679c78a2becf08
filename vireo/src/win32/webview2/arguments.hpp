// The command line the WebView2 engine is started with for a window. Kept
// free of Windows headers so the unit tests check it on every platform.
#pragma once

#include <cstdint>
#include <string>

#include "vireo/config.hpp"

namespace vireo::wv2 {

// Turns off the engine's own "open in" and PDF hand-off UI and SmartScreen
// lookups, and lets media start without a user gesture (the view's autoplay
// option is on and the configuration does not expose it).
inline constexpr const char* kDefaultBrowserArguments =
    "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --autoplay-policy=no-user-gesture-required";

// `additionalBrowserArgs` when set (it replaces everything); otherwise the
// defaults, plus " --proxy-server=<http|socks5>://host:port" for `proxyUrl`.
inline std::string browser_arguments(const WindowConfig& window) {
    if (window.additional_browser_args) return *window.additional_browser_args;
    std::string args = kDefaultBrowserArguments;
    if (window.proxy_url) {
        const Url& proxy = *window.proxy_url;
        const bool socks = proxy.scheme == "socks5";
        uint16_t port = proxy.port.value_or(proxy.default_port().value_or(socks ? 1080 : 80));
        args += " --proxy-server=";
        args += socks ? "socks5://" : "http://";
        args += proxy.host + ":" + std::to_string(port);
    }
    return args;
}

}  // namespace vireo::wv2
