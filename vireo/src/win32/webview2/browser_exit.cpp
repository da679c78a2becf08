// The IDL on add_BrowserProcessExited: it "is raised when the collection of
// WebView2 Runtime processes for the browser process of this environment
// terminate due to browser process failure or normal shutdown ..., after all
// resources have been released (including the user data folder)", and "In
// the case the browser process crashes, both BrowserProcessExited and
// ProcessFailed events are raised, but the order is not guaranteed."
//   https://learn.microsoft.com/microsoft-edge/webview2/reference/win32/icorewebview2environment5
#include "browser_exit.hpp"

#include "core/host/host.hpp"

namespace vireo::wv2 {

void BrowserExitWatch::attach(ICoreWebView2Environment* environment) {
    auto environment5 = ComPtr<ICoreWebView2Environment>::retain(environment).as<ICoreWebView2Environment5>();
    if (!environment5) return;
    std::weak_ptr<BrowserExitWatch> weak = weak_from_this();
    auto handler = Callback<ICoreWebView2BrowserProcessExitedEventHandler, ICoreWebView2Environment*,
                            ICoreWebView2BrowserProcessExitedEventArgs*>::make([weak](auto*, auto*) {
        if (auto self = weak.lock())
            self->host_.guard([&] {
                self->exited_ = true;
                self->finish();
            });
        return S_OK;
    });
    EventRegistrationToken token{};
    watching_ = SUCCEEDED(environment5->add_BrowserProcessExited(handler.get(), &token));
}

void BrowserExitWatch::then(std::chrono::milliseconds limit, std::function<void()> next) {
    next_ = std::move(next);
    if (!watching_ || exited_) return finish();
    std::weak_ptr<BrowserExitWatch> weak = weak_from_this();
    limit_.start(limit, [weak] {
        if (auto self = weak.lock()) self->host_.guard([&] { self->finish(); });
    });
}

void BrowserExitWatch::finish() {
    limit_.stop();
    if (auto next = std::exchange(next_, nullptr)) next();
}

}  // namespace vireo::wv2
