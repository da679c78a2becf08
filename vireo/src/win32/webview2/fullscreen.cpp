// The window follows the page's fullscreen element. The IDL on
// add_ContainsFullScreenElementChanged: "An HTML element inside the WebView
// may enter fullscreen to the size of the WebView or leave fullscreen ... The
// listener of ContainsFullScreenElementChanged may resize the WebView in
// response." The view fills the client area, so the window is resized.
//   https://learn.microsoft.com/microsoft-edge/webview2/reference/win32/icorewebview2#add_containsfullscreenelementchanged
//   https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-setwindowplacement
#include "fullscreen.hpp"

#include "core/host/host.hpp"

namespace vireo::wv2 {

HRESULT FullscreenWatch::attach() {
    std::weak_ptr<FullscreenWatch> weak = weak_from_this();
    auto handler = Callback<ICoreWebView2ContainsFullScreenElementChangedEventHandler, ICoreWebView2*, IUnknown*>::make(
        [weak](ICoreWebView2*, IUnknown*) {
            if (auto self = weak.lock(); self && self->webview_) self->host_.guard([&] { self->changed(); });
            return S_OK;
        });
    EventRegistrationToken token{};
    return webview_->add_ContainsFullScreenElementChanged(handler.get(), &token);
}

void FullscreenWatch::stop() {
    leave();
    webview_.reset();
}

void FullscreenWatch::changed() {
    BOOL contains = FALSE;
    if (FAILED(webview_->get_ContainsFullScreenElement(&contains))) return;
    if (contains) enter();
    else leave();
}

// Borderless over the monitor the window is on.
void FullscreenWatch::enter() {
    if (saved_ || !IsWindow(window_)) return;
    Saved saved{GetWindowLongPtrW(window_, GWL_STYLE), {}};
    saved.placement.length = sizeof saved.placement;
    if (!GetWindowPlacement(window_, &saved.placement)) return;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor)) return;
    saved_ = saved;
    const LONG_PTR frame = WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_MAXIMIZE;
    SetWindowLongPtrW(window_, GWL_STYLE, (saved.style & ~frame) | WS_POPUP);
    const RECT& r = monitor.rcMonitor;
    SetWindowPos(window_, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_FRAMECHANGED | SWP_NOOWNERZORDER | SWP_SHOWWINDOW);
}

// The frame and the placement from before, maximized or not.
void FullscreenWatch::leave() {
    if (!saved_) return;
    const Saved saved = *std::exchange(saved_, std::nullopt);
    if (!IsWindow(window_)) return;
    SetWindowLongPtrW(window_, GWL_STYLE, saved.style);
    SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOACTIVATE);
    SetWindowPlacement(window_, &saved.placement);
}

}  // namespace vireo::wv2
