// The test stand-in for the WebView2 runtime: what its files share. It logs
// every call the program makes to a file, runs a scenario (events to fire,
// calls to wait for), and ends the process loudly on a contract violation.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "win32/webview2/declarations.hpp"

namespace standin {

using namespace vireo::wv2;

// --- text and log (log.cpp) --------------------------------------------------
std::string narrow(std::wstring_view text);
std::wstring widen(std::string_view text);
std::string show(LPCWSTR text);  // "(null)" for a null string
// Appends one line to the call log (VIREO_STANDIN_LOG) and keeps it in memory.
void log(const std::string& line);
const std::vector<std::string>& logged();
// Writes "standin: <why>" to stderr and the log, then ends the process with 70.
[[noreturn]] void violation(const std::string& why);
// A CoTaskMemAlloc copy, as the documented getters hand out.
LPWSTR co_task_string(std::wstring_view text);

// --- the UI thread (dispatch.cpp) ----------------------------------------------
// Remembers the calling thread as the UI thread and makes its message window.
void attach_ui_thread();
// Fails loudly unless the caller is on the UI thread.
void require_ui_thread(std::string_view call);
// Runs `task` later on the UI thread (never inline), after `delay_ms`.
void post(std::function<void()> task, unsigned delay_ms = 0);

// --- reference-counted objects (object.cpp) -------------------------------------
// Bookkeeping every object the stand-in hands out shares: a name for the log,
// its count, and a closed flag. Objects are never freed, so a call through a
// released pointer is caught instead of reading freed memory.
class Tracked {
public:
    explicit Tracked(std::string name);
    ULONG add_ref();
    ULONG release();
    // Checks the call is allowed (live object, UI thread) and logs it.
    void enter(std::string_view method, const std::string& args = {}) const;
    const std::string& name() const { return name_; }
    static std::vector<std::string> live();

protected:
    // The last reference went: drop what the object holds, as freeing it
    // would (the object itself stays, to catch later calls).
    virtual void last_release() {}
    virtual ~Tracked() = default;

private:
    std::string name_;
    LONG refs_ = 1;
};

// One object implementing the interface chain ending in `I`; `iids` are the
// interfaces it answers to (the chain's own, newest first, plus IUnknown).
template <class I>
class Object : public I, public Tracked {
public:
    Object(std::string name, std::vector<GUID> iids) : Tracked(std::move(name)), iids_(std::move(iids)) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr) return E_POINTER;
        enter("QueryInterface");
        static constexpr GUID unknown = {0, 0, 0, {0xc0, 0, 0, 0, 0, 0, 0, 0x46}};
        bool known = IsEqualGUID(iid, unknown);
        for (const GUID& g : iids_) known = known || IsEqualGUID(iid, g);
        if (!known) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = static_cast<I*>(this);
        add_ref();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return add_ref(); }
    ULONG STDMETHODCALLTYPE Release() override { return release(); }

protected:
    HRESULT forbidden(const char* slot) const {
        violation(name() + "." + slot + " called: a slot this runtime stand-in does not serve");
    }

private:
    std::vector<GUID> iids_;
};

#define STANDIN_FORBID(slot) \
    HRESULT STDMETHODCALLTYPE slot() override { return forbidden(#slot); }

// A reference the stand-in holds on an object the program handed it.
template <class T>
class Held {
public:
    Held() = default;
    explicit Held(T* p) : p_(p) {
        if (p_) p_->AddRef();
    }
    Held(const Held& o) : Held(o.p_) {}
    // Takes over a reference the caller owns.
    static Held adopt(T* p) {
        Held h;
        h.p_ = p;
        return h;
    }
    Held& operator=(const Held& o) {
        Held copy(o);
        std::swap(p_, copy.p_);
        return *this;
    }
    ~Held() { reset(); }
    void reset() {
        if (p_) std::exchange(p_, nullptr)->Release();
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

// --- the scenario (scenario.cpp) ------------------------------------------------
struct Step {
    std::string verb;
    std::vector<std::string> words;  // the rest of the line, split on spaces
    std::string rest;                // the rest of the line after the verb's fixed words
};
struct Scenario {
    std::vector<std::string> hidden;           // interface names the runtime does not offer
    std::vector<HRESULT> environment_results;  // completion results of successive environment creations
    std::vector<HRESULT> controller_results;   // and of successive controller creations
    std::vector<Step> steps;                   // run in order once the view has navigated
    std::vector<std::string> beforeunload;     // the page's answers to close-time navigations
    bool minimize_before_controller = false;   // the window is minimized while the controller is made
};
const Scenario& scenario();
// Starts the steps (once, after the first Navigate).
void start_steps();
bool hidden(std::string_view interface_name);

// --- the view objects (view.cpp) ------------------------------------------------
// The parent window of the last controller, the view's event sinks, and the
// operations the scenario steps drive.
HWND parent_window();
void fire_message(const std::string& source, const std::string& body);
void fire_request(const std::string& uri);
void fire_new_window(const std::string& uri);
void fire_process_failed(int kind);
// Completes the newest navigation: `status` negative for a success; an
// uncommitted one (a download) never loads content.
void fire_navigation_completed(int status, int http_status, bool committed);
void fire_navigation_starting(const std::string& uri);  // a navigation the page starts
void fire_fullscreen(bool on);                          // the page's fullscreen element comes or goes
std::string bridge_key();                               // taken from the scripts the program added
// Creates an environment object for the entry point.
ICoreWebView2Environment* make_environment();
// A key press in the newest controller's view: whether a handler marked it
// handled.
bool fire_key(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT key);

// --- menus and keys (menus.cpp) -------------------------------------------------
// A menu as one line: items joined by |, a separator -, a submenu
// text[items], a checked item *text, a disabled one ~text, a tab \t.
std::string serialise_menu(HMENU menu);
std::string menu_bar();  // the parent window's, or "none"
// Chooses the bar's item named by its texts joined with /.
void choose_menu_item(const std::string& path);
// One look at a popup menu step: done, or what it still waits for.
struct PopupProgress {
    bool done;
    std::string waiting;
};
PopupProgress popup_step(size_t step, const std::string& text);
// Presses an accelerator such as Ctrl+Shift+K in the view and logs the answer.
void press_key(const std::string& accelerator);

// --- tray icons (tray.cpp) ------------------------------------------------------
// Routes the program's Shell_NotifyIconW calls through a recorder.
void record_tray_calls();
// Posts the notifications of a click on icon `id`: left, right, double or middle.
void tray_click(UINT id, const std::string& button);
// Sends TaskbarCreated as the shell does when its taskbar (re)starts.
void taskbar_created();

}  // namespace standin
