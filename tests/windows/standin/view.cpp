// The stand-in's environment, controller, view and settings: each call is
// checked and logged, completions are queued to the UI thread, and the
// scenario's events reach the handlers the program added.
#include <memory>
#include <set>

#include "events.hpp"
#include "standin.hpp"

namespace standin {
namespace {

// HRESULT 0x8007139F. Both check methods return it once the view's browser process is gone, so the
// program's calls fail with an error it has to handle instead of counting as a violation.
constexpr HRESULT kInvalidState = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);

class Settings final : public Object<ICoreWebView2Settings2> {
public:
    Settings() : Object("settings", {ICoreWebView2Settings::iid, ICoreWebView2Settings2::iid}) {}
    HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL v) override { return put("put_IsScriptEnabled", v); }
    HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL v) override { return put("put_IsStatusBarEnabled", v); }
    HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL v) override { return put("put_AreDevToolsEnabled", v); }
    HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL v) override {
        return put("put_AreDefaultContextMenusEnabled", v);
    }
    HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL v) override { return put("put_IsZoomControlEnabled", v); }
    // A string needs no BOOL check, so this goes straight to enter instead of through put.
    HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR v) override {
        enter("put_UserAgent", show(v));
        return S_OK;
    }
    STANDIN_FORBID(unused_get_IsScriptEnabled)
    STANDIN_FORBID(unused_get_IsWebMessageEnabled)
    STANDIN_FORBID(unused_put_IsWebMessageEnabled)
    STANDIN_FORBID(unused_get_AreDefaultScriptDialogsEnabled)
    STANDIN_FORBID(unused_put_AreDefaultScriptDialogsEnabled)
    STANDIN_FORBID(unused_get_IsStatusBarEnabled)
    STANDIN_FORBID(unused_get_AreDevToolsEnabled)
    STANDIN_FORBID(unused_get_AreDefaultContextMenusEnabled)
    STANDIN_FORBID(unused_get_AreHostObjectsAllowed)
    STANDIN_FORBID(unused_put_AreHostObjectsAllowed)
    STANDIN_FORBID(unused_get_IsZoomControlEnabled)
    STANDIN_FORBID(unused_get_IsBuiltInErrorPageEnabled)
    STANDIN_FORBID(unused_put_IsBuiltInErrorPageEnabled)
    STANDIN_FORBID(unused_get_UserAgent)

private:
    // Shared path of the BOOL setters. BOOL is an int, so a value such as 2 or -1 would pass as
    // true in an if and still be neither TRUE nor FALSE; it is caught here before the call is
    // reported.
    HRESULT put(const char* what, BOOL v) {
        if (v != TRUE && v != FALSE)
            violation(std::string("settings.") + what + " with a BOOL that is neither 0 nor 1");
        enter(what, std::to_string(v));
        return S_OK;
    }
};

class View;
// Set by the Controller constructor without taking a reference. Events reach it through live_view,
// which first tests for null and for a closed view.
View* current_view = nullptr;  // the newest view; events go to it
class Controller;
Controller* current_controller = nullptr;  // the newest; key presses go to it
// Parent window of the newest controller, null until the first one is built; parent_window hands
// it to the scenario.
HWND current_parent = nullptr;

// The view's own child window in the parent, as the runtime makes one: it
// follows the bounds and visibility the program sets and shows the address
// the view was sent to, so a screenshot tells what the program did.
class Surface {
public:
    // The child starts with zero width and height, so nothing shows until the program calls
    // put_Bounds on the controller, even though WS_VISIBLE is set.
    explicit Surface(HWND parent)
        : hwnd_(CreateWindowExW(0, L"STATIC", L"(no page yet)", WS_CHILD | WS_VISIBLE | SS_CENTER | SS_CENTERIMAGE, 0,
                                0, 0, 0, parent, nullptr, GetModuleHandleW(nullptr), nullptr)) {}
    // The object owns its window handle; a copy would make two destructors destroy the same
    // window.
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    // Windows lets only the thread that created a window destroy it, so a Surface must be
    // destroyed on the thread that built it.
    ~Surface() {
        if (hwnd_ != nullptr) DestroyWindow(hwnd_);
    }
    // Turns the rectangle's edges into position and size: left 10, top 20, right 110, bottom 220
    // becomes a 100 by 200 window at 10,20.
    void bounds(const RECT& r) const { MoveWindow(hwnd_, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE); }
    // SW_SHOWNA shows the window without activating it, so making the view visible does not take
    // activation from another window.
    void visible(BOOL v) const { ShowWindow(hwnd_, v ? SW_SHOWNA : SW_HIDE); }
    void text(const std::wstring& t) const { SetWindowTextW(hwnd_, t.c_str()); }
    void focus() const { SetFocus(hwnd_); }

private:
    HWND hwnd_;
};

// ICoreWebView2_22's methods exist unless the scenario hides the interface
// (an older runtime).
class View final : public Object<ICoreWebView2_22> {
public:
    // The generation goes into the object's name, as in webview1, which ties its log lines to the
    // controller with the same number. When the interface is hidden its iid is left out of the
    // list, and the one ICoreWebView2_22 method implemented below reports a direct call as a
    // violation.
    explicit View(int generation)
        : Object("webview" + std::to_string(generation),
                 hidden("ICoreWebView2_22") ? std::vector<GUID>{ICoreWebView2::iid}
                                            : std::vector<GUID>{ICoreWebView2::iid, ICoreWebView2_22::iid}) {}

    // Set by close and not cleared again. A closed view and a lost browser process are kept apart
    // on purpose: check treats a call on a closed view as the program's mistake, but answers one
    // after a lost process with an error code.
    bool closed = false;
    bool browser_gone = false;
    std::string key;                   // the bridge key, from the program's scripts
    const Surface* surface = nullptr;  // the controller's, while it is open

    // The settings object is made on the first call and shared by later ones. AddRef gives the
    // caller a reference of its own, as COM requires for a returned interface, while settings_
    // keeps the view's until close.
    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override {
        if (HRESULT hr = check("get_Settings"); FAILED(hr)) return hr;
        if (settings == nullptr) violation("webview.get_Settings with a null out-pointer");
        if (!settings_) settings_ = Held<Settings>::adopt(new Settings());
        settings_->AddRef();
        *settings = settings_.get();
        return S_OK;
    }
    // Returns the committed address. While a navigation is pending or after it was cancelled, this
    // is still the previous page's address. The string is allocated for the caller, who frees it
    // as usual for COM.
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override {
        if (uri == nullptr) violation("webview.get_Source with a null out-pointer");
        if (HRESULT hr = check("get_Source"); FAILED(hr)) return hr;
        *uri = co_task_string(source_);
        return S_OK;
    }
    // Logs the page's title, whether it says it retries by itself, and the
    // address its Retry link leads to.
    HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html) override {
        if (html == nullptr) violation("webview.NavigateToString with a null string");
        const std::string text = narrow(html);
        // The 7 is the length of the opening tag. For "<title>Offline</title>" open is 0 and close
        // is 14, so 14 - 0 - 7 = 7 characters are taken from position 7: "Offline". A page without
        // the opening tag gives an empty title.
        const size_t open = text.find("<title>"), close = text.find("</title>");
        const std::string title = open != std::string::npos && close > open ? text.substr(open + 7, close - open - 7)
                                                                            : "";
        const bool retries = text.find("tries again") != std::string::npos;
        // The last href in the page is taken, so the Retry link has to come after any other link.
        // The 6 skips the text up to and including the opening quote: in href="x:1" the closing
        // quote is at 9, and 9 - 0 - 6 = 3 characters give x:1. Without a link it stays empty.
        std::string link;
        if (size_t at = text.rfind("href=\""); at != std::string::npos)
            link = text.substr(at + 6, text.find('"', at + 6) - at - 6);
        if (HRESULT hr = check("NavigateToString", title + (retries ? " retry=yes" : " retry=no") + " link=" + link);
            FAILED(hr))
            return hr;
        // The page's text is not part of the address, so pages set this way all report this same
        // Source once committed. Unlike Navigate, this path leaves the surface's text alone and
        // does not call start_steps.
        start_navigation(L"data:text/html;charset=utf-8;base64,");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(
        ICoreWebView2ContainsFullScreenElementChangedEventHandler* h, EventRegistrationToken* token) override {
        return add("add_ContainsFullScreenElementChanged", fullscreen_handlers_, h, token);
    }
    HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* contains) override {
        if (contains == nullptr) violation("webview.get_ContainsFullScreenElement with a null out-pointer");
        if (HRESULT hr = check("get_ContainsFullScreenElement"); FAILED(hr)) return hr;
        *contains = fullscreen_ ? TRUE : FALSE;
        return S_OK;
    }
    // A page's element enters or leaves fullscreen.
    void set_fullscreen(bool on) {
        fullscreen_ = on;
        auto copy = fullscreen_handlers_;
        for (auto& h : copy) h->Invoke(this, nullptr);
    }
    HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* h,
                                                     EventRegistrationToken* token) override {
        return add("add_NavigationStarting", starting_, h, token);
    }
    HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* h,
                                                 EventRegistrationToken* token) override {
        return add("add_ContentLoading", loading_, h, token);
    }
    HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* h,
                                                      EventRegistrationToken* token) override {
        return add("add_NavigationCompleted", navigations_, h, token);
    }
    // Returns before any event fires; the handlers hear of the navigation later through posted
    // work. A failed check leaves the navigation ids, the surface and the steps untouched.
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
        if (HRESULT hr = check("Navigate", show(uri)); FAILED(hr)) return hr;
        start_navigation(uri);
        // Must come after start_navigation, which posts the NavigationStarting step. The queued
        // answer completes whatever navigation is current, so in the other order it would find
        // none, or complete an older one. Other addresses wait for the scenario to complete them
        // through fire_navigation_completed.
        if (std::wstring_view(uri) == L"about:blank") post([this] { answer_beforeunload(); });
        // A script whose completion has not run yet may miss the page being loaded. This is noted
        // in the log and the navigation still goes ahead.
        if (scripts_pending_ > 0)
            log("note: Navigate while " + std::to_string(scripts_pending_) + " scripts are not yet confirmed");
        if (surface != nullptr) surface->text(L"WebView2 stand-in runtime - Navigate: " + std::wstring(uri));
        start_steps();
        return S_OK;
    }
    // Uses the committed address, not a pending one, and gets a new navigation id like any other
    // navigation. It waits for the scenario to complete it.
    HRESULT STDMETHODCALLTYPE Reload() override {
        if (HRESULT hr = check("Reload"); FAILED(hr)) return hr;
        start_navigation(source_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() override { return check("OpenDevToolsWindow"); }
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override {
        std::string text = show(script);
        // The number is used up before the check, so a call that fails still advances it. The
        // first script is #1, and the same number is handed to the completion handler as the
        // script's id.
        const std::string id = std::to_string(++scripts_);
        if (HRESULT hr = check("AddScriptToExecuteOnDocumentCreated", "#" + id + " " + summary(text)); FAILED(hr))
            return hr;
        if (handler == nullptr) violation("AddScriptToExecuteOnDocumentCreated without a completion handler");
        // The script is searched as text, not parsed. The 7 is the length of the searched text: in
        // {"key":"abc"} it is found at 1, the value starts at 8 and its closing quote is at 11,
        // which gives the 3 characters abc. A later script with a key replaces the stored one; a
        // script without a key leaves it as it is.
        if (auto at = text.find("\"key\":\""); at != std::string::npos) {
            at += 7;
            key = text.substr(at, text.find('"', at) - at);
        }
        // Counted from the call until its queued completion runs. The count drops before the
        // handler is invoked, so a program that navigates from inside its last script's completion
        // does not trigger the note in Navigate.
        ++scripts_pending_;
        post([this, done = Held(handler), id] {
            --scripts_pending_;
            done->Invoke(S_OK, widen(id).c_str());
        });
        return S_OK;
    }
    // The script is reported but not run. With a handler, success and the JSON text null are
    // delivered later from the queue; without one, nothing is queued.
    HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script,
                                            ICoreWebView2ExecuteScriptCompletedHandler* handler) override {
        if (HRESULT hr = check("ExecuteScript", summary(show(script))); FAILED(hr)) return hr;
        if (handler != nullptr) post([done = Held(handler)] { done->Invoke(S_OK, L"null"); });
        return S_OK;
    }
    // The whole JSON text is reported, not a shortened summary, so a scenario's log shows exactly
    // what the program sent to the page.
    HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
        return check("PostWebMessageAsJson", show(json));
    }
    HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* h,
                                                     EventRegistrationToken* token) override {
        return add("add_WebMessageReceived", messages_, h, token);
    }
    HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* h,
                                                     EventRegistrationToken* token) override {
        return add("add_NewWindowRequested", new_windows_, h, token);
    }
    HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* h,
                                                       EventRegistrationToken* token) override {
        return add("add_WebResourceRequested", resources_, h, token);
    }
    HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* h,
                                                EventRegistrationToken* token) override {
        return add("add_ProcessFailed", failures_, h, token);
    }
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri,
                                                            COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override {
        return check("AddWebResourceRequestedFilter", show(uri) + " context=" + std::to_string(context));
    }
    HRESULT STDMETHODCALLTYPE
    AddWebResourceRequestedFilterWithRequestSourceKinds(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                                                        COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) override {
        // Catches a program that calls the newer method without having obtained the interface by a
        // successful query.
        if (hidden("ICoreWebView2_22")) violation("ICoreWebView2_22 called on a runtime that does not offer it");
        return check("AddWebResourceRequestedFilterWithRequestSourceKinds",
                     show(uri) + " context=" + std::to_string(context) + " kinds=" + std::to_string(kinds));
    }

    // Covers a view whose last reference goes away without the controller having been closed.
    // Running close a second time is harmless, since it clears lists that are already empty.
    void last_release() override { close(); }

    // The controller closed it: handlers are dropped, and later calls fail.
    void close() {
        // Set before the lists are cleared, so a call into the view made while a handler is being
        // released already counts as a call on a closed view.
        closed = true;
        messages_.clear();
        new_windows_.clear();
        resources_.clear();
        failures_.clear();
        navigations_.clear();
        starting_.clear();
        loading_.clear();
        fullscreen_handlers_.clear();
        settings_.reset();
    }

    // A navigation of the top-level document: NavigationStarting with a new
    // id comes later, on the UI thread, as the IDL says ("the corresponding
    // NavigationStarting event triggers sometime after Navigate runs").
    void start_navigation(std::wstring uri) {
        // The id is taken at the call, not when the event fires, so ids follow the order of the
        // calls. The first is 1, which leaves 0 to mean that no navigation has been announced yet.
        const uint64_t id = ++navigation_ids_;
        // The current id and pending address change here, not at the call, so until this runs a
        // completion still applies to the previous navigation. The view may have been closed in
        // the meantime, in which case the event is dropped.
        post([this, id, uri = std::move(uri)] {
            if (closed) return;
            current_navigation_ = id;
            pending_source_ = uri;
            log("event NavigationStarting " + std::to_string(id) + " " + narrow(uri));
            fire(starting_, make_starting_args(id, narrow(uri)));
        });
    }
    // Leaving the page runs its beforeunload: the scenario's next answer,
    // else leave. Staying cancels the navigation before it commits.
    void answer_beforeunload() {
        if (closed) return;
        const auto& answers = scenario().beforeunload;
        // Answers are used in order and then default to leave: with a single "stay" listed, the
        // first attempt is cancelled and the second one leaves. The counter belongs to the view,
        // so a view made later starts again at the first answer.
        const std::string answer = beforeunloads_ < answers.size() ? answers[beforeunloads_] : "leave";
        ++beforeunloads_;
        if (answer != "stay" && answer != "leave") violation("beforeunload answers are stay or leave, not " + answer);
        log("page: beforeunload " + answer);
        // A stay passes committed as false, so ContentLoading is skipped and Source keeps the old
        // page's address. A leave commits, which makes about:blank the Source before the
        // completion is reported.
        if (answer == "stay") complete_navigation(COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, 0, false);
        else complete_navigation(-1, 0, true);
    }
    // Completes the newest announced navigation; a committed one first
    // loads its content (ContentLoading, the address becomes the Source).
    void complete_navigation(int status, int http_status, bool committed) {
        // Zero means no NavigationStarting step has run yet. The id is not reset after a
        // completion, so completing twice without a new navigation reports the same id twice.
        if (current_navigation_ == 0) violation("a navigation completes before any NavigationStarting");
        const uint64_t id = current_navigation_;
        if (committed) {
            // The address is updated before ContentLoading fires, so a handler that calls
            // get_Source during the event already sees the new page. ContentLoading comes before
            // NavigationCompleted, as in the real runtime.
            source_ = pending_source_;
            log("event ContentLoading " + std::to_string(id));
            fire(loading_, make_loading_args(id));
        }
        log("event NavigationCompleted " + std::to_string(id) + " status=" + std::to_string(status) +
            " http=" + std::to_string(http_status));
        fire(navigations_, make_navigation_args(status, id, http_status));
    }

    // Delivers one event and takes over the caller's reference to args: it is released here once
    // the handlers have run, even if there were none. Callers must not use args afterwards, and a
    // handler that wants to keep it needs its own reference.
    template <class Args, class Handler>
    void fire(std::vector<Held<Handler>>& handlers, Args* args) {
        // The copy also holds the handlers alive when one of them closes the controller, which
        // empties the original list. A handler added during the event first hears the next one.
        auto copy = handlers;  // a handler may add or remove others
        for (auto& h : copy) h->Invoke(this, args);
        args->Release();
    }
    void fire_message(ICoreWebView2WebMessageReceivedEventArgs* args) { fire(messages_, args); }
    void fire_new_window(ICoreWebView2NewWindowRequestedEventArgs* args) { fire(new_windows_, args); }
    void fire_request(ICoreWebView2WebResourceRequestedEventArgs* args) { fire(resources_, args); }
    void fire_failure(ICoreWebView2ProcessFailedEventArgs* args) { fire(failures_, args); }
    void fire_navigation(ICoreWebView2NavigationCompletedEventArgs* args) { fire(navigations_, args); }
    // Lets fire_request refuse to send a request that no handler would answer.
    size_t resource_handlers() const { return resources_.size(); }

    STANDIN_FORBID(unused_remove_NavigationStarting)
    STANDIN_FORBID(unused_remove_ContentLoading)
    STANDIN_FORBID(unused_add_SourceChanged)
    STANDIN_FORBID(unused_remove_SourceChanged)
    STANDIN_FORBID(unused_add_HistoryChanged)
    STANDIN_FORBID(unused_remove_HistoryChanged)
    STANDIN_FORBID(unused_remove_NavigationCompleted)
    STANDIN_FORBID(unused_add_FrameNavigationStarting)
    STANDIN_FORBID(unused_remove_FrameNavigationStarting)
    STANDIN_FORBID(unused_add_FrameNavigationCompleted)
    STANDIN_FORBID(unused_remove_FrameNavigationCompleted)
    STANDIN_FORBID(unused_add_ScriptDialogOpening)
    STANDIN_FORBID(unused_remove_ScriptDialogOpening)
    STANDIN_FORBID(unused_add_PermissionRequested)
    STANDIN_FORBID(unused_remove_PermissionRequested)
    STANDIN_FORBID(unused_remove_ProcessFailed)
    STANDIN_FORBID(unused_RemoveScriptToExecuteOnDocumentCreated)
    STANDIN_FORBID(unused_CapturePreview)
    STANDIN_FORBID(unused_PostWebMessageAsString)
    STANDIN_FORBID(unused_remove_WebMessageReceived)
    STANDIN_FORBID(unused_CallDevToolsProtocolMethod)
    STANDIN_FORBID(unused_get_BrowserProcessId)
    STANDIN_FORBID(unused_get_CanGoBack)
    STANDIN_FORBID(unused_get_CanGoForward)
    STANDIN_FORBID(unused_GoBack)
    STANDIN_FORBID(unused_GoForward)
    STANDIN_FORBID(unused_GetDevToolsProtocolEventReceiver)
    STANDIN_FORBID(unused_Stop)
    STANDIN_FORBID(unused_remove_NewWindowRequested)
    STANDIN_FORBID(unused_add_DocumentTitleChanged)
    STANDIN_FORBID(unused_remove_DocumentTitleChanged)
    STANDIN_FORBID(unused_get_DocumentTitle)
    STANDIN_FORBID(unused_AddHostObjectToScript)
    STANDIN_FORBID(unused_RemoveHostObjectFromScript)
    STANDIN_FORBID(unused_remove_ContainsFullScreenElementChanged)
    STANDIN_FORBID(unused_remove_WebResourceRequested)
    STANDIN_FORBID(unused_58)
    STANDIN_FORBID(unused_59)
    STANDIN_FORBID(unused_60)
    STANDIN_FORBID(unused_61)
    STANDIN_FORBID(unused_62)
    STANDIN_FORBID(unused_63)
    STANDIN_FORBID(unused_64)
    STANDIN_FORBID(unused_65)
    STANDIN_FORBID(unused_66)
    STANDIN_FORBID(unused_67)
    STANDIN_FORBID(unused_68)
    STANDIN_FORBID(unused_69)
    STANDIN_FORBID(unused_70)
    STANDIN_FORBID(unused_71)
    STANDIN_FORBID(unused_72)
    STANDIN_FORBID(unused_73)
    STANDIN_FORBID(unused_74)
    STANDIN_FORBID(unused_75)
    STANDIN_FORBID(unused_76)
    STANDIN_FORBID(unused_77)
    STANDIN_FORBID(unused_78)
    STANDIN_FORBID(unused_79)
    STANDIN_FORBID(unused_80)
    STANDIN_FORBID(unused_81)
    STANDIN_FORBID(unused_82)
    STANDIN_FORBID(unused_83)
    STANDIN_FORBID(unused_84)
    STANDIN_FORBID(unused_85)
    STANDIN_FORBID(unused_86)
    STANDIN_FORBID(unused_87)
    STANDIN_FORBID(unused_88)
    STANDIN_FORBID(unused_89)
    STANDIN_FORBID(unused_90)
    STANDIN_FORBID(unused_91)
    STANDIN_FORBID(unused_92)
    STANDIN_FORBID(unused_93)
    STANDIN_FORBID(unused_94)
    STANDIN_FORBID(unused_95)
    STANDIN_FORBID(unused_96)
    STANDIN_FORBID(unused_97)
    STANDIN_FORBID(unused_98)
    STANDIN_FORBID(unused_99)
    STANDIN_FORBID(unused_100)
    STANDIN_FORBID(unused_101)
    STANDIN_FORBID(unused_102)
    STANDIN_FORBID(unused_103)
    STANDIN_FORBID(unused_104)
    STANDIN_FORBID(unused_105)
    STANDIN_FORBID(unused_106)
    STANDIN_FORBID(unused_107)
    STANDIN_FORBID(unused_108)
    STANDIN_FORBID(unused_109)
    STANDIN_FORBID(unused_110)
    STANDIN_FORBID(unused_111)
    STANDIN_FORBID(unused_112)
    STANDIN_FORBID(unused_113)
    STANDIN_FORBID(unused_114)
    STANDIN_FORBID(unused_115)
    STANDIN_FORBID(unused_116)
    STANDIN_FORBID(unused_117)
    STANDIN_FORBID(unused_118)
    STANDIN_FORBID(unused_119)
    STANDIN_FORBID(unused_120)
    STANDIN_FORBID(unused_121)
    STANDIN_FORBID(unused_122)

private:
    // Gate at the start of the view's methods. A call after closing is a violation; a call after
    // the browser process went is still reported, marked as such, and then fails with
    // kInvalidState. Callers have to return that failure before changing any state.
    HRESULT check(const char* method, const std::string& args = {}) const {
        if (closed) violation(name() + "." + method + " called after the controller was closed");
        enter(method, browser_gone ? args + " (browser process gone)" : args);
        return browser_gone ? kInvalidState : S_OK;
    }
    // Common body of the view's add_ methods. The token comes from one counter for all events,
    // starting at 1, so no two registrations on the same view share a value. The list holds the
    // handler until close clears it.
    template <class H>
    HRESULT add(const char* method, std::vector<Held<H>>& list, H* handler, EventRegistrationToken* token) {
        if (HRESULT hr = check(method); FAILED(hr)) return hr;
        if (handler == nullptr || token == nullptr) violation(name() + "." + method + " with a null handler or token");
        list.emplace_back(handler);
        token->value = ++tokens_;
        return S_OK;
    }
    // Keeps a long script to one log line: the first 48 characters with line breaks turned into
    // spaces, then the full length. A script of 1000 characters shows its first 48 and "(1000
    // chars)".
    static std::string summary(const std::string& text) {
        std::string head = text.substr(0, 48);
        for (char& c : head)
            if (c == '\n' || c == '\r') c = ' ';
        return head + " (" + std::to_string(text.size()) + " chars)";
    }

    Held<Settings> settings_;
    std::vector<Held<ICoreWebView2WebMessageReceivedEventHandler>> messages_;
    std::vector<Held<ICoreWebView2NewWindowRequestedEventHandler>> new_windows_;
    std::vector<Held<ICoreWebView2WebResourceRequestedEventHandler>> resources_;
    std::vector<Held<ICoreWebView2ProcessFailedEventHandler>> failures_;
    std::vector<Held<ICoreWebView2NavigationCompletedEventHandler>> navigations_;
    std::vector<Held<ICoreWebView2NavigationStartingEventHandler>> starting_;
    std::vector<Held<ICoreWebView2ContentLoadingEventHandler>> loading_;
    std::vector<Held<ICoreWebView2ContainsFullScreenElementChangedEventHandler>> fullscreen_handlers_;
    bool fullscreen_ = false;
    uint64_t navigation_ids_ = 0;
    size_t beforeunloads_ = 0;
    uint64_t current_navigation_ = 0;  // the newest one announced
    std::wstring pending_source_;      // its address, the Source once it commits
    // What get_Source returns, and Reload loads, before the first navigation commits.
    std::wstring source_ = L"about:blank";
    int scripts_ = 0;
    int scripts_pending_ = 0;
    int64_t tokens_ = 0;
};

// Holds the status, headers and start of the body as one line of text, built by
// CreateWebResourceResponse and read back by describe_response. The full body is not kept.
class Response final : public Object<ICoreWebView2WebResourceResponse> {
public:
    explicit Response(std::string text)
        : Object("response", {ICoreWebView2WebResourceResponse::iid}), text(std::move(text)) {}
    std::string text;
};
// Holds addresses without owning the objects. describe_response looks a pointer up here before
// casting it to Response.
std::set<const void*> responses;  // every response this runtime made

class Controller final : public Object<ICoreWebView2Controller4> {
public:
    // Builds the view and its window together and makes them the targets for later events and key
    // presses, replacing those of an earlier controller. The view gets a plain pointer to the
    // surface, so that pointer has to be cleared whenever the surface is destroyed.
    Controller(int generation, HWND parent)
        : Object("controller" + std::to_string(generation),
                 hidden("ICoreWebView2Controller4")
                     ? std::vector<GUID>{ICoreWebView2Controller::iid, ICoreWebView2Controller2::iid,
                                         ICoreWebView2Controller3::iid}
                     : std::vector<GUID>{ICoreWebView2Controller::iid, ICoreWebView2Controller2::iid,
                                         ICoreWebView2Controller3::iid, ICoreWebView2Controller4::iid}),
          parent_(parent),
          view_(Held<View>::adopt(new View(generation))),
          surface_(std::make_unique<Surface>(parent)) {
        current_view = view_.get();
        current_parent = parent;
        current_controller = this;
        view_->surface = surface_.get();
    }

    // The call is reported first and the window changes only if the check succeeded, so once the
    // browser process is gone the surface stays as it was. put_Bounds and MoveFocus work the same
    // way.
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL v) override {
        HRESULT hr = check("put_IsVisible", std::to_string(v));
        if (SUCCEEDED(hr)) surface_->visible(v);
        return hr;
    }
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT r) override {
        HRESULT hr = check("put_Bounds", std::to_string(r.left) + " " + std::to_string(r.top) + " " +
                                             std::to_string(r.right) + " " + std::to_string(r.bottom));
        if (SUCCEEDED(hr)) surface_->bounds(r);
        return hr;
    }
    // Keyboard focus goes into the view's own window, as with the runtime.
    HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override {
        HRESULT hr = check("MoveFocus", std::to_string(reason));
        if (SUCCEEDED(hr)) surface_->focus();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
        return check("NotifyParentWindowPositionChanged");
    }
    HRESULT STDMETHODCALLTYPE Close() override {
        // A gone browser process does not stop the close: the program still has to tear the
        // controller down, and gets S_OK for it. A second Close is a violation, reported by check.
        if (HRESULT hr = check("Close"); FAILED(hr) && !view_->browser_gone) return hr;
        closed_ = true;
        keys_.clear();
        // The view is closed and its surface pointer cleared before the window is destroyed, so
        // the view does not point at a deleted Surface. view_ itself is kept, because the program
        // may still hold the view and check reads browser_gone through it.
        view_->close();
        view_->surface = nullptr;
        surface_.reset();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** out) override {
        if (HRESULT hr = check("get_CoreWebView2"); FAILED(hr)) return hr;
        if (out == nullptr) violation("controller.get_CoreWebView2 with a null out-pointer");
        // The caller gets its own reference, so the view object can outlive the controller. After
        // Close its methods count the call as a violation.
        view_->AddRef();
        *out = view_.get();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL v) override {
        return check("put_AllowExternalDrop", std::to_string(v));
    }
    HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* h,
                                                        EventRegistrationToken* token) override {
        if (HRESULT hr = check("add_AcceleratorKeyPressed"); FAILED(hr)) return hr;
        if (h == nullptr || token == nullptr)
            violation(name() + ".add_AcceleratorKeyPressed with a null handler or token");
        keys_.emplace_back(h);
        // The list's new size serves as the token: 1 for the first handler, 2 for the second.
        // Values stay distinct while the controller is open, because the list shrinks only when it
        // is cleared.
        token->value = static_cast<int64_t>(keys_.size());
        return S_OK;
    }
    // A key press in the view, offered to the handlers before the page:
    // whether one of them marked it handled.
    bool press_key(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT key) {
        if (closed_ || keys_.empty()) violation("a key press with no AcceleratorKeyPressed handler registered");
        // Shared with the args object, so the answer can still be read after args has been
        // released.
        auto handled = std::make_shared<BOOL>(FALSE);
        auto* args = make_accelerator_args(kind, key, handled);
        // The handlers in the list are all called, even after one has marked the key handled. The
        // copy matters because a key handler may close the controller, which clears keys_.
        auto copy = keys_;
        for (auto& h : copy) h->Invoke(this, args);
        args->Release();
        return *handled != FALSE;
    }

    STANDIN_FORBID(unused_get_IsVisible)
    STANDIN_FORBID(unused_get_Bounds)
    STANDIN_FORBID(unused_get_ZoomFactor)
    STANDIN_FORBID(unused_put_ZoomFactor)
    STANDIN_FORBID(unused_add_ZoomFactorChanged)
    STANDIN_FORBID(unused_remove_ZoomFactorChanged)
    STANDIN_FORBID(unused_SetBoundsAndZoomFactor)
    STANDIN_FORBID(unused_add_MoveFocusRequested)
    STANDIN_FORBID(unused_remove_MoveFocusRequested)
    STANDIN_FORBID(unused_add_GotFocus)
    STANDIN_FORBID(unused_remove_GotFocus)
    STANDIN_FORBID(unused_add_LostFocus)
    STANDIN_FORBID(unused_remove_LostFocus)
    STANDIN_FORBID(unused_remove_AcceleratorKeyPressed)
    STANDIN_FORBID(unused_get_ParentWindow)
    STANDIN_FORBID(unused_put_ParentWindow)
    STANDIN_FORBID(unused_get_DefaultBackgroundColor)
    STANDIN_FORBID(unused_put_DefaultBackgroundColor)
    STANDIN_FORBID(unused_get_RasterizationScale)
    STANDIN_FORBID(unused_put_RasterizationScale)
    STANDIN_FORBID(unused_get_ShouldDetectMonitorScaleChanges)
    STANDIN_FORBID(unused_put_ShouldDetectMonitorScaleChanges)
    STANDIN_FORBID(unused_add_RasterizationScaleChanged)
    STANDIN_FORBID(unused_remove_RasterizationScaleChanged)
    STANDIN_FORBID(unused_get_BoundsMode)
    STANDIN_FORBID(unused_put_BoundsMode)
    STANDIN_FORBID(unused_get_AllowExternalDrop)

private:
    // Cleanup for a controller released without Close, and harmless after one. The view may live
    // on through the program's own reference, so its surface pointer is cleared before the window
    // goes. The view closes itself when its own last reference is dropped.
    void last_release() override {
        if (view_) view_->surface = nullptr;
        keys_.clear();
        view_.reset();
        surface_.reset();
    }

    // Same gate as the view's check, but closing is tracked on the controller while the lost
    // browser process is read from the view, so one flag makes both objects fail together.
    HRESULT check(const char* method, const std::string& args = {}) const {
        if (closed_) violation(name() + "." + method + " called after Close");
        enter(method, view_->browser_gone ? args + " (browser process gone)" : args);
        return view_->browser_gone ? kInvalidState : S_OK;
    }

    HWND parent_;
    Held<View> view_;
    std::unique_ptr<Surface> surface_;
    std::vector<Held<ICoreWebView2AcceleratorKeyPressedEventHandler>> keys_;
    bool closed_ = false;
};

// Advances only when a controller is really built, so failed creations leave no gap: after one
// failure the first success is still controller1 with webview1.
int generations = 0;
size_t controllers_made = 0;  // creations asked for, failed ones included

class ExitArgs final : public Object<ICoreWebView2BrowserProcessExitedEventArgs> {
public:
    ExitArgs() : Object("browser_exit_args", {ICoreWebView2BrowserProcessExitedEventArgs::iid}) {}
    STANDIN_FORBID(unused_get_BrowserProcessExitKind)
    STANDIN_FORBID(unused_get_BrowserProcessId)
};

class Environment;
// Set by the Environment constructor without taking a reference; fire_process_failed reads it to
// choose whose exit event to queue.
Environment* current_environment = nullptr;  // the newest; its browser process is the one that dies

// ICoreWebView2Environment5 unless the scenario hides it (an older runtime).
class Environment final : public Object<ICoreWebView2Environment5> {
public:
    Environment()
        : Object("environment",
                 hidden("ICoreWebView2Environment5")
                     ? std::vector<GUID>{ICoreWebView2Environment::iid}
                     : std::vector<GUID>{ICoreWebView2Environment::iid, ICoreWebView2Environment5::iid}) {
        current_environment = this;
    }

    HRESULT STDMETHODCALLTYPE add_BrowserProcessExited(ICoreWebView2BrowserProcessExitedEventHandler* handler,
                                                       EventRegistrationToken* token) override {
        enter("add_BrowserProcessExited");
        if (handler == nullptr || token == nullptr) violation("add_BrowserProcessExited with a null handler or token");
        exit_handlers_.emplace_back(handler);
        token->value = static_cast<int64_t>(exit_handlers_.size());
        return S_OK;
    }
    // The browser process and all its helpers are gone (some time after the
    // view saw ProcessFailed).
    void browser_exited() {
        log("event BrowserProcessExited");
        auto copy = exit_handlers_;
        for (auto& h : copy) {
            auto* args = new ExitArgs();
            h->Invoke(this, args);
            args->Release();
        }
    }
    STANDIN_FORBID(unused_get_BrowserVersionString)
    STANDIN_FORBID(unused_add_NewBrowserVersionAvailable)
    STANDIN_FORBID(unused_remove_NewBrowserVersionAvailable)
    STANDIN_FORBID(unused_CreateWebResourceRequest)
    STANDIN_FORBID(unused_CreateCoreWebView2CompositionController)
    STANDIN_FORBID(unused_CreateCoreWebView2PointerInfo)
    STANDIN_FORBID(unused_GetAutomationProviderForWindow)

    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
        enter("CreateCoreWebView2Controller", IsWindow(parent) ? "parent=window" : "parent=INVALID");
        if (!IsWindow(parent) || handler == nullptr)
            violation("CreateCoreWebView2Controller needs a parent window and a completion handler");
        if (current_view != nullptr && !current_view->closed && !current_view->browser_gone)
            log("note: a second controller while the first is open");
        // Happens inside the call, before the completion is queued, so the program's handler runs
        // with its window already minimized.
        if (scenario().minimize_before_controller) {
            ShowWindow(parent, SW_MINIMIZE);
            log("scenario: the window minimized before the controller");
        }
        // One result per creation asked for, then success: with a single E_FAIL listed, the first
        // request fails and the second succeeds. The result is chosen now and carried into the
        // queued step, so a further request made meanwhile cannot change it.
        const auto& results = scenario().controller_results;
        const HRESULT result = controllers_made < results.size() ? results[controllers_made] : S_OK;
        ++controllers_made;
        post([parent, result, done = Held(handler)] {
            if (FAILED(result)) {
                // Logged as an unsigned decimal number: E_FAIL, 0x80004005, appears as 2147500037.
                log("controller: completing with failure " + std::to_string(static_cast<unsigned long>(result)));
                done->Invoke(result, nullptr);
                return;
            }
            // This reference lasts only until the handler returns. The program must take its own
            // during the call, or the controller's last_release runs and removes the view's
            // window.
            auto controller = Held<Controller>::adopt(new Controller(++generations, parent));
            done->Invoke(S_OK, controller.get());
        });
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                                        ICoreWebView2WebResourceResponse** out) override {
        enter("CreateWebResourceResponse", std::to_string(status));
        if (out == nullptr) violation("CreateWebResourceResponse with a null out-pointer");
        std::string body;
        // A null stream means an empty body. Otherwise the stream is read from its current
        // position in pieces of up to 4096 bytes, until a read fails or yields nothing. Testing
        // the count matters because a read at the end may still return a success code.
        if (content != nullptr) {
            char buffer[4096];
            ULONG got = 0;
            while (SUCCEEDED(content->Read(buffer, sizeof buffer, &got)) && got > 0) body.append(buffer, got);
        }
        std::string text = std::to_string(status) + " " + show(reason) + " [";
        std::string h = show(headers);
        // Headers are joined on one line: "A: 1" and "B: 2" separated by CRLF become "A: 1 | B:
        // 2". With the CRLF pairs gone, any LF still present stood alone, which the next check
        // reports.
        for (size_t at = h.find("\r\n"); at != std::string::npos; at = h.find("\r\n")) h.replace(at, 2, " | ");
        if (h.find('\n') != std::string::npos) violation("response headers separated by a bare LF");
        text += h + "] body " + std::to_string(body.size()) + " bytes: ";
        // Only the first 80 bytes are shown, with line breaks as spaces, while the size in the
        // text counts the whole body.
        std::string head = body.substr(0, 80);
        for (char& c : head)
            if (c == '\n' || c == '\r') c = ' ';
        auto* response = new Response(text + head);
        // The address is stored as the interface pointer the program receives, since that is the
        // form describe_response later looks up.
        responses.insert(static_cast<ICoreWebView2WebResourceResponse*>(response));
        *out = response;
        return S_OK;
    }

private:
    std::vector<Held<ICoreWebView2BrowserProcessExitedEventHandler>> exit_handlers_;
};

}  // namespace

std::string describe_response(ICoreWebView2WebResourceResponse* response) {
    // The cast below is valid only for an object created here, so the pointer is compared by
    // address first and not dereferenced until it is known.
    if (responses.count(response) == 0) violation("put_Response with a response this runtime did not make");
    return static_cast<Response*>(response)->text;
}

HWND parent_window() {
    if (current_parent == nullptr) violation("the scenario acts on a window before a controller exists");
    return current_parent;
}

// Empty before the first view exists, and also while the view has not been given a script
// containing a key.
std::string bridge_key() { return current_view != nullptr ? current_view->key : std::string(); }

// Common precondition of the functions that fire view events; what completes the message in the
// log. A view whose browser process is gone still passes, because it is not closed until the
// program closes it.
static View& live_view(const char* what) {
    if (current_view == nullptr || current_view->closed) violation(std::string("no open view to fire ") + what + " on");
    return *current_view;
}

void fire_message(const std::string& source, const std::string& body) {
    live_view("a web message").fire_message(make_message_args(source, body));
}
void fire_new_window(const std::string&) { live_view("a new-window request").fire_new_window(make_new_window_args()); }
void fire_request(const std::string& uri) {
    View& view = live_view("a resource request");
    // Without a handler the event would pass with no effect and the scenario would seem to have
    // tested something, so it is reported instead.
    if (view.resource_handlers() == 0) violation("a resource request with no handler registered");
    view.fire_request(make_resource_args(uri));
}
void fire_process_failed(int kind) {
    View& view = live_view("a process failure");
    // The browser process takes the view with it; a renderer is replaced.
    if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
        // Set before the ProcessFailed handlers run, so calls they make on the view or controller
        // already fail with kInvalidState. The exit event is queued for the environment that is
        // current now, even if the program makes a new one before the delay is over.
        view.browser_gone = true;
        // Its processes take a while to be gone and free the profile folder.
        if (Environment* environment = current_environment) post([environment] { environment->browser_exited(); }, 300);
    }
    view.fire_failure(make_failure_args(static_cast<COREWEBVIEW2_PROCESS_FAILED_KIND>(kind)));
}

// Applies to the newest navigation whose NavigationStarting step has already run. With committed
// false, the Source stays as it was and ContentLoading is not sent.
void fire_navigation_completed(int status, int http_status, bool committed) {
    live_view("a completed navigation").complete_navigation(status, http_status, committed);
}
// Returns whether the program marked the key handled. Having no controller, a closed one, or no
// registered key handler is a violation.
bool fire_key(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT key) {
    if (current_controller == nullptr) violation("a key press before any controller exists");
    return current_controller->press_key(kind, key);
}
void fire_fullscreen(bool on) { live_view("a fullscreen change").set_fullscreen(on); }
// Only queues the navigation. The queued step has to run before fire_navigation_completed is
// called, otherwise the completion would apply to an earlier navigation or find none.
void fire_navigation_starting(const std::string& uri) { live_view("a navigation").start_navigation(widen(uri)); }

// The caller receives the new object's first reference and has to release it. Creating an
// environment also makes it the one whose browser process later exits.
ICoreWebView2Environment* make_environment() { return new Environment(); }

}  // namespace standin
