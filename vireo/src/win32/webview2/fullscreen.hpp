// A page's fullscreen element (HTML5 requestFullscreen) fills the screen: the
// window becomes borderless over its whole monitor while the page holds one,
// and gets its previous placement (maximized or not) back after.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>

#include "com.hpp"
#include "declarations.hpp"

namespace vireo {
class Host;
}

namespace vireo::wv2 {

class FullscreenWatch : public std::enable_shared_from_this<FullscreenWatch> {
public:
    FullscreenWatch(Host& host, HWND window, ComPtr<ICoreWebView2> webview)
        : host_(host), window_(window), webview_(std::move(webview)) {}

    // Adds the view's ContainsFullScreenElementChanged handler.
    HRESULT attach();
    // The view goes: a fullscreen window gets its placement back.
    void stop();

private:
    void changed();
    void enter();
    void leave();

    struct Saved {
        LONG_PTR style;
        WINDOWPLACEMENT placement;
    };

    Host& host_;
    HWND window_;
    ComPtr<ICoreWebView2> webview_;
    std::optional<Saved> saved_;  // while fullscreen: what to restore
};

}  // namespace vireo::wv2
