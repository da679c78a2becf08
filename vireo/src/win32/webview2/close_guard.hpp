// Closing a window gives its page the `beforeunload` first. WebView2 has no
// "try close": closing the controller tears the page down at once, without
// `beforeunload`. So the close is a navigation to about:blank: the engine
// runs the page's `beforeunload` and, with its default script dialogs on,
// asks the person "Leave site?". Leave completes the navigation and the
// window closes; Stay cancels it and the window stays.
#pragma once

#include <functional>
#include <string>

#include "declarations.hpp"

namespace vireo::wv2 {

class CloseGuard {
public:
    explicit CloseGuard(std::function<void()> close_window) : close_window_(std::move(close_window)) {}

    // Starts the close-time navigation; false when the view could not take
    // it, and the caller closes the window directly.
    bool request(ICoreWebView2* webview);
    // A navigation of the top-level document completed (NavigationWatch).
    void completed(const std::wstring& address, bool success);

private:
    std::function<void()> close_window_;
    bool closing_ = false;  // a close was asked for and the page has not answered
};

}  // namespace vireo::wv2
