// Navigations of a view's top-level document, followed by their ids, and the
// shell's recovery from the ones that failed: the own "cannot be reached"
// page and the timed retries of the address.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/browser/recovery.hpp"
#include "com.hpp"
#include "declarations.hpp"

namespace vireo {
class Host;
}

namespace vireo::wv2 {

// What a completed navigation that failed means to the shell: nothing when
// the engine's own answer stands (a login prompt, a server's page, a
// download, a cancelled or replaced navigation), else the reason to show.
struct FailureReason {
    std::string text;
    bool certificate = false;  // a refused certificate: no automatic retry
};
std::optional<FailureReason> failure_reason(COREWEBVIEW2_WEB_ERROR_STATUS status, int http_status, bool committed);

// A thread timer of the UI thread that runs its task once; destroying or
// restarting it stops the pending one.
class RetryTimer {
public:
    RetryTimer() = default;
    RetryTimer(const RetryTimer&) = delete;
    RetryTimer& operator=(const RetryTimer&) = delete;
    ~RetryTimer() { stop(); }

    void start(std::chrono::milliseconds delay, std::function<void()> task);
    void stop();
    bool pending() const { return id_ != 0; }

private:
    UINT_PTR id_ = 0;
};

// Follows one view's navigations and recovers from failed ones. Its event
// handlers hold it weakly and run inside the host's guard.
class NavigationWatch : public std::enable_shared_from_this<NavigationWatch> {
public:
    NavigationWatch(Host& host, ComPtr<ICoreWebView2> webview, std::string product)
        : host_(host), webview_(std::move(webview)), product_(std::move(product)) {}

    // Adds the view's NavigationStarting, ContentLoading and
    // NavigationCompleted handlers; call before the first Navigate.
    HRESULT attach();
    // The view goes: no retry fires after this.
    void stop();

    // Called with every completed navigation of the top-level document (the
    // view's own watchers, such as the close-time navigation), before the
    // recovery looks at it.
    std::function<void(uint64_t id, const std::wstring& address, bool success, COREWEBVIEW2_WEB_ERROR_STATUS status)>
        on_completed;
    // Called when a new top-level document starts loading (ContentLoading,
    // before its scripts run; not raised for same-document navigations).
    std::function<void()> on_content_loading;

private:
    struct Navigation {
        std::wstring address;
        bool committed = false;      // its content started loading (ContentLoading)
        bool own_page = false;       // the shell's own page (NavigateToString)
        bool from_own_page = false;  // started while the own page was shown (a retry, the Retry link)
    };

    void starting(ICoreWebView2NavigationStartingEventArgs* args);
    void content_loading(ICoreWebView2ContentLoadingEventArgs* args);
    void completed(ICoreWebView2NavigationCompletedEventArgs* args);
    void show_failure(const std::wstring& address, const FailureReason& reason);

    Host& host_;
    ComPtr<ICoreWebView2> webview_;
    std::string product_;
    std::map<uint64_t, Navigation> navigations_;  // started and not yet completed, by id
    bool own_page_next_ = false;                  // the next navigation to start is the own page
    bool showing_own_page_ = false;               // the last completed navigation was the own page
    bool focus_retry_ = false;                    // the own page coming next gets the focus on Retry
    RetrySchedule schedule_;
    RetryTimer timer_;
};

}  // namespace vireo::wv2
