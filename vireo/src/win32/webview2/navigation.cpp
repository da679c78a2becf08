// Navigations of a view's top-level document, followed by id from
// NavigationStarting to NavigationCompleted, and the recovery from failed
// ones: the shell's own page for the address that failed and timed retries;
// a retry that fails again gives the new page's Retry the focus.
//   https://learn.microsoft.com/microsoft-edge/webview2/concepts/navigation-events
#include "navigation.hpp"

#include "core/host/host.hpp"
#include "../../os/windows/text.hpp"

namespace vireo::wv2 {
namespace {

using win32::narrow;
using win32::widen;

// Pending retries by timer id; each runs once.
std::map<UINT_PTR, std::function<void()>>& timer_tasks() {
    static std::map<UINT_PTR, std::function<void()>> tasks;
    return tasks;
}

void CALLBACK timer_fired(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    auto node = timer_tasks().extract(id);
    if (!node.empty()) node.mapped()();
}

}  // namespace

// The IDL on IsSuccess: "WebErrorStatuses that may indicate a non-catastrophic
// failure include: OPERATION_CANCELED, VALID_AUTHENTICATION_CREDENTIALS_REQUIRED,
// VALID_PROXY_AUTHENTICATION_REQUIRED". Only the network and certificate
// statuses of a navigation whose content started loading are failures of the
// address; a server that answered (HttpStatusCode non-zero) keeps its page,
// and a download never commits.
//   https://learn.microsoft.com/microsoft-edge/webview2/reference/win32/webview2-idl#corewebview2_web_error_status
std::optional<FailureReason> failure_reason(COREWEBVIEW2_WEB_ERROR_STATUS status, int http_status, bool committed) {
    if (!committed || http_status != 0) return std::nullopt;
    switch (status) {
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT:
        return FailureReason{"The certificate does not belong to this address.", true};
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED: return FailureReason{"The certificate has expired.", true};
    case COREWEBVIEW2_WEB_ERROR_STATUS_CLIENT_CERTIFICATE_CONTAINS_ERRORS:
        return FailureReason{"The client certificate contains errors.", true};
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED:
        return FailureReason{"The certificate has been revoked.", true};
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID:
        return FailureReason{"The certificate is not valid.", true};
    case COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE: return FailureReason{"The server cannot be reached."};
    case COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT: return FailureReason{"The connection timed out."};
    case COREWEBVIEW2_WEB_ERROR_STATUS_ERROR_HTTP_INVALID_SERVER_RESPONSE:
        return FailureReason{"The server's answer was not valid."};
    case COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED: return FailureReason{"The connection was aborted."};
    case COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET: return FailureReason{"The connection was reset."};
    case COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED: return FailureReason{"The network connection was lost."};
    case COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT: return FailureReason{"Could not connect to the server."};
    case COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED:
        return FailureReason{"The server's name could not be resolved."};
    case COREWEBVIEW2_WEB_ERROR_STATUS_REDIRECT_FAILED: return FailureReason{"A redirection failed."};
    default: return std::nullopt;  // cancelled, a login prompt, or the engine's own page
    }
}

void RetryTimer::start(std::chrono::milliseconds delay, std::function<void()> task) {
    stop();
    id_ = SetTimer(nullptr, 0, static_cast<UINT>(delay.count()), timer_fired);
    if (id_ == 0) return;
    timer_tasks()[id_] = [this, task = std::move(task)] {
        id_ = 0;
        task();
    };
}

void RetryTimer::stop() {
    if (id_ == 0) return;
    KillTimer(nullptr, id_);
    timer_tasks().erase(id_);
    id_ = 0;
}

HRESULT NavigationWatch::attach() {
    std::weak_ptr<NavigationWatch> weak = weak_from_this();
    auto run = [weak](auto&& fn) {
        if (auto self = weak.lock(); self && self->webview_) self->host_.guard([&] { fn(*self); });
        return S_OK;
    };
    EventRegistrationToken token{};
    auto starting = Callback<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
                             ICoreWebView2NavigationStartingEventArgs*>::make([run](ICoreWebView2*, auto* args) {
        return run([&](NavigationWatch& w) { w.starting(args); });
    });
    if (HRESULT hr = webview_->add_NavigationStarting(starting.get(), &token); FAILED(hr)) return hr;
    auto loading =
        Callback<ICoreWebView2ContentLoadingEventHandler, ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*>::make(
            [run](ICoreWebView2*, auto* args) { return run([&](NavigationWatch& w) { w.content_loading(args); }); });
    if (HRESULT hr = webview_->add_ContentLoading(loading.get(), &token); FAILED(hr)) return hr;
    auto completed = Callback<ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2*,
                              ICoreWebView2NavigationCompletedEventArgs*>::make([run](ICoreWebView2*, auto* args) {
        return run([&](NavigationWatch& w) { w.completed(args); });
    });
    return webview_->add_NavigationCompleted(completed.get(), &token);
}

void NavigationWatch::stop() {
    timer_.stop();
    webview_.reset();
}

// Records the address by id. Any navigation but the shell's own page
// replaces a pending retry (the Retry link, the page's own navigation).
void NavigationWatch::starting(ICoreWebView2NavigationStartingEventArgs* args) {
    uint64_t id = 0;
    CoTaskString uri;
    if (args == nullptr || FAILED(args->get_NavigationId(&id)) || FAILED(args->get_Uri(uri.put()))) return;
    Navigation& navigation = navigations_[id];  // a redirect keeps its id
    navigation.address = std::wstring(uri.view());
    navigation.own_page = navigation.own_page || std::exchange(own_page_next_, false);
    if (!navigation.own_page) {
        navigation.from_own_page = navigation.from_own_page || showing_own_page_;
        timer_.stop();
    }
}

void NavigationWatch::content_loading(ICoreWebView2ContentLoadingEventArgs* args) {
    if (on_content_loading) on_content_loading();
    uint64_t id = 0;
    if (args == nullptr || FAILED(args->get_NavigationId(&id))) return;
    if (auto it = navigations_.find(id); it != navigations_.end()) it->second.committed = true;
}

// A success of the address starts the retry delays over and ends a pending
// retry; a failure of the address shows the own page.
void NavigationWatch::completed(ICoreWebView2NavigationCompletedEventArgs* args) {
    uint64_t id = 0;
    BOOL success = FALSE;
    COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
    if (args == nullptr || FAILED(args->get_NavigationId(&id)) || FAILED(args->get_IsSuccess(&success))) return;
    if (!success && FAILED(args->get_WebErrorStatus(&status))) return;
    auto node = navigations_.extract(id);
    if (node.empty()) return;  // not one this view started or followed
    const Navigation navigation = std::move(node.mapped());
    if (on_completed) on_completed(id, navigation.address, success != FALSE, status);
    if (!webview_) return;
    if (success) showing_own_page_ = navigation.own_page;
    if (navigation.own_page) {
        // Shown again after a failed retry: the person's place was Retry,
        // the page's only control, and the new page gets it back.
        if (std::exchange(focus_retry_, false) && success) {
            auto done = Callback<ICoreWebView2ExecuteScriptCompletedHandler, HRESULT, LPCWSTR>::make(
                [](HRESULT, LPCWSTR) { return S_OK; });
            webview_->ExecuteScript(widen(std::string(kFocusRetryScript)).c_str(), done.get());
        }
        return;
    }
    if (success) {
        schedule_.reset();
        timer_.stop();
        return;
    }
    int http_status = 0;
    if (auto args2 = ComPtr<ICoreWebView2NavigationCompletedEventArgs>::retain(args)
                         .as<ICoreWebView2NavigationCompletedEventArgs2>())
        args2->get_HttpStatusCode(&http_status);
    if (auto reason = failure_reason(status, http_status, navigation.committed)) {
        focus_retry_ = navigation.from_own_page;
        show_failure(navigation.address, *reason);
    }
}

// The own page, loaded in place of the engine's error page, and (unless a
// certificate was refused) the next retry of the address.
void NavigationWatch::show_failure(const std::wstring& address, const FailureReason& reason) {
    timer_.stop();
    std::optional<std::chrono::seconds> retry_in;
    if (!reason.certificate) retry_in = schedule_.next();
    const std::string html = unreachable_page_html(
        {product_, narrow(address), reason.text, reason.certificate, retry_in});
    own_page_next_ = SUCCEEDED(webview_->NavigateToString(widen(html).c_str()));
    if (!retry_in) return;
    std::weak_ptr<NavigationWatch> weak = weak_from_this();
    timer_.start(*retry_in, [weak, address] {
        auto self = weak.lock();
        if (!self || !self->webview_) return;
        self->host_.guard([&] { self->webview_->Navigate(address.c_str()); });
    });
}

}  // namespace vireo::wv2
