// The browser view of a window on WebView2: environment and controller
// creation, settings from the window description, the page scripts, the
// command bridge's native end, new-window requests, navigation, and recovery
// from a failed environment start or a dead engine process.
// Everything runs on the main thread; the runtime calls back through its
// message loop.
#include <ole2.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/bridge/app_origin.hpp"
#include "core/browser/recovery.hpp"
#include "core/host/os.hpp"
#include "core/assets/scheme.hpp"
#include "vireo/fatal.hpp"
#include "vireo/names.hpp"
#include "../backend.hpp"
#include "../../os/windows/text.hpp"
#include "arguments.hpp"
#include "channel.hpp"
#include "com.hpp"
#include "browser_exit.hpp"
#include "close_guard.hpp"
#include "drop.hpp"
#include "fullscreen.hpp"
#include "navigation.hpp"
#include "options.hpp"
#include "unresponsive.hpp"
#include "runtime.hpp"

namespace vireo::win32 {
namespace {

using namespace wv2;
using EvalDone = std::function<void(Result<std::string>)>;

// How long a restart waits for the old browser process to let the profile go.
constexpr std::chrono::milliseconds kBrowserExitLimit{5000};

// "<description> (os error <code>)", the Win32 code for HRESULT_FROM_WIN32
// values, the HRESULT itself otherwise.
std::string hresult_text(HRESULT hr) {
    if (HRESULT_FACILITY(hr) == FACILITY_WIN32) {
        unsigned long code = HRESULT_CODE(hr);
        return system_message(code) + " (os error " + std::to_string(code) + ")";
    }
    return system_message(static_cast<unsigned long>(hr)) + " (os error " + std::to_string(static_cast<long>(hr)) + ")";
}

void check(HRESULT hr, std::string_view what) {
    if (FAILED(hr)) fatal(std::string(kSetupFailed) + std::string(what) + ": " + hresult_text(hr));
}

// A stream over a copy of `bytes` (ole32 only; the stream frees its memory).
ComPtr<IStream> memory_stream(std::span<const uint8_t> bytes) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.empty() ? 1 : bytes.size());
    if (memory == nullptr) return {};
    if (!bytes.empty()) {
        void* data = GlobalLock(memory);
        if (data == nullptr) {
            GlobalFree(memory);
            return {};
        }
        std::memcpy(data, bytes.data(), bytes.size());
        GlobalUnlock(memory);
    }
    ComPtr<IStream> stream;
    if (FAILED(CreateStreamOnHGlobal(memory, TRUE, stream.put()))) {
        GlobalFree(memory);
        return {};
    }
    // The stream starts at the allocation's size, which may be larger.
    ULARGE_INTEGER size;
    size.QuadPart = bytes.size();
    stream->SetSize(size);
    return stream;
}

std::string hex(std::span<const uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

// What the view knows once created. Shared with the runtime's callbacks,
// which hold it weakly: a window may close while creation is under way.
struct View : std::enable_shared_from_this<View> {
    View(Backend& b, const Window& window)
        : backend(b),
          label(window.label),
          config(*window.config),
          hwnd(window.hwnd),
          origin(window_origin(config, true)),
          main_thread(GetCurrentThreadId()) {}

    Backend& backend;
    std::string label;
    const WindowConfig& config;  // part of the context, which outlives every window
    HWND hwnd;
    std::string origin;  // Access-Control-Allow-Origin for packaged files
    DWORD main_thread;

    // What starting the environment needs, kept for a retry or a restart.
    Runtime runtime;
    std::wstring data_folder;
    std::wstring arguments;
    int environment_attempts = 0;  // of the current start
    int controller_attempts = 0;   // failed controller creations

    ComPtr<ICoreWebView2Environment> environment;
    ComPtr<ICoreWebView2Controller> controller;
    ComPtr<ICoreWebView2> webview;
    bool focus_wanted = false;                       // the window took focus before the controller existed
    ReloadBudget reloads;                            // after render process failures
    UnresponsiveRule unresponsive;                   // when to ask about a page that stays hung
    std::shared_ptr<BrowserExitWatch> browser_exit;  // the environment's browser process
    std::shared_ptr<NavigationWatch> navigation;     // failed navigations and their retries
    std::shared_ptr<FullscreenWatch> fullscreen;     // the page's fullscreen element
    CloseGuard close_guard{[this] { close_window(); }};
    size_t scripts_pending = 0;
    std::map<std::string, EvalDone, std::less<>> evaluations;  // by nonce
    bool closed = false;

    // Runs `fn` inside the backend's guard if the view is still open.
    template <class F>
    static HRESULT on(const std::weak_ptr<View>& weak, F&& fn) {
        auto view = weak.lock();
        if (!view || view->closed) return S_OK;
        view->backend.guard([&] { fn(*view); });
        return S_OK;
    }

    HRESULT start_environment();
    void environment_created(HRESULT hr, ICoreWebView2Environment* env);
    void environment_ready(ICoreWebView2Environment* env);
    void process_failed(ICoreWebView2ProcessFailedEventArgs* args);
    void restart();
    void reload(const std::string& why);
    void ask_unresponsive();
    void controller_created(HRESULT hr, ICoreWebView2Controller* created);
    void new_environment();
    void controller_ready(ICoreWebView2Controller* created);
    void apply_settings();
    void add_handlers();
    void add_scripts();
    void navigate();
    void message_received(ICoreWebView2WebMessageReceivedEventArgs* args);
    void resource_requested(ICoreWebView2WebResourceRequestedEventArgs* args);
    void accelerator_key(ICoreWebView2AcceleratorKeyPressedEventArgs* args);
    void post_reply(const std::string& json);
    void close_window();
};

// Answers one bridge call with a web message, always on the main thread.
class MessageReply final : public ReplySink {
public:
    MessageReply(std::weak_ptr<View> view, Backend& backend, DWORD main_thread, std::string id)
        : view_(std::move(view)), backend_(backend), main_thread_(main_thread), id_(std::move(id)) {}

    void send(bool ok, std::string json) override { deliver(bridge_reply(id_, ok, json)); }
    void send_bytes(std::vector<uint8_t> bytes) override { deliver(bridge_bytes_reply(id_, bytes)); }

private:
    void deliver(std::string reply) {
        auto post_reply = [view = view_, reply = std::move(reply)] {
            if (auto v = view.lock(); v && !v->closed) v->post_reply(reply);
        };
        if (GetCurrentThreadId() == main_thread_) post_reply();
        else backend_.post(std::move(post_reply));
    }

    std::weak_ptr<View> view_;
    Backend& backend_;
    DWORD main_thread_;
    std::string id_;
};

// Asks the runtime for an environment; the answer comes later through
// environment_created.
HRESULT View::start_environment() {
    ++environment_attempts;
    std::weak_ptr<View> weak = weak_from_this();
    auto created = Callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
                            ICoreWebView2Environment*>::make([weak](HRESULT hr, ICoreWebView2Environment* env) {
        return on(weak, [&](View& v) { v.environment_created(hr, env); });
    });
    auto options = make_environment_options(arguments);
    return create_environment(runtime, data_folder, options.get(), created.get());
}

// A failed start is tried once more, as the SDK's own loader does; the
// second failure is fatal.
void View::environment_created(HRESULT hr, ICoreWebView2Environment* env) {
    if (SUCCEEDED(hr) && env != nullptr) {
        environment_ready(env);
        return;
    }
    if (SUCCEEDED(hr)) hr = E_POINTER;
    if (environment_attempts < 2) {
        std::fprintf(stderr, "vireo: could not start the WebView2 environment for window %s: %s; retrying once\n",
                     label.c_str(), hresult_text(hr).c_str());
        hr = start_environment();
    }
    check(hr, "could not start the WebView2 runtime");
}

void View::environment_ready(ICoreWebView2Environment* env) {
    environment = ComPtr<ICoreWebView2Environment>::retain(env).as<ICoreWebView2Environment>();
    if (!environment) fatal(std::string(kSetupFailed) + "the WebView2 environment is unusable");
    browser_exit = std::make_shared<BrowserExitWatch>(backend);
    browser_exit->attach(environment.get());
    std::weak_ptr<View> weak = weak_from_this();
    auto handler = Callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT,
                            ICoreWebView2Controller*>::make([weak](HRESULT hr, ICoreWebView2Controller* created) {
        return on(weak, [&](View& view) { view.controller_created(hr, created); });
    });
    check(environment->CreateCoreWebView2Controller(hwnd, handler.get()), "could not create the browser view");
}

// The IDL on CreateCoreWebView2Controller: "The app should retry
// CreateCoreWebView2Controller upon failure, unless the error code is
// HRESULT_FROM_WIN32(ERROR_INVALID_STATE). When the app retries ... it is
// recommended that the app restarts from creating a new WebView2 Environment."
// Once, with the runtime looked up again; INVALID_STATE (another process uses
// the profile with other options) and a second failure are fatal.
void View::controller_created(HRESULT hr, ICoreWebView2Controller* created) {
    if (SUCCEEDED(hr) && created != nullptr) {
        controller_ready(created);
        return;
    }
    if (SUCCEEDED(hr)) hr = E_POINTER;
    if (hr != HRESULT_FROM_WIN32(ERROR_INVALID_STATE) && controller_attempts++ == 0) {
        std::fprintf(stderr,
                     "vireo: could not create the browser view for window %s: %s; retrying with a new environment\n",
                     label.c_str(), hresult_text(hr).c_str());
        new_environment();
        return;
    }
    check(hr, "could not create the browser view");
}

// A new environment from the runtime installed now: an update may have
// removed the version the old one used.
void View::new_environment() {
    environment.reset();
    if (auto found = find_runtime(read_overrides())) runtime = *found;
    environment_attempts = 0;
    check(start_environment(), "could not restart the WebView2 runtime");
}

void View::controller_ready(ICoreWebView2Controller* created) {
    controller = ComPtr<ICoreWebView2Controller>::retain(created);
    check(controller->get_CoreWebView2(webview.put()), "could not reach the browser view");

    // A window minimized or hidden meanwhile gets an invisible view, as
    // WM_SIZE would have made it (WebView::resize).
    if (IsIconic(hwnd) || !IsWindowVisible(hwnd)) {
        controller->put_IsVisible(FALSE);
    } else {
        RECT client{};
        GetClientRect(hwnd, &client);
        controller->put_Bounds(client);
    }
    // The window was shown and focused while the controller did not exist
    // yet; that focus request was lost, so it is made now.
    if (focus_wanted || GetFocus() == hwnd) controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
    focus_wanted = false;

    apply_settings();
    if (config.drag_drop_enabled) {
        // The engine's windows (out of process) refuse outside drops through
        // the controller; its in-process windows get our drop target.
        if (auto controller4 = controller.as<ICoreWebView2Controller4>()) controller4->put_AllowExternalDrop(FALSE);
        refuse_external_drops(hwnd);
    }
    add_handlers();
    add_scripts();
}

void View::apply_settings() {
    ComPtr<ICoreWebView2Settings> settings;
    check(webview->get_Settings(settings.put()), "could not read the view's settings");
    settings->put_IsScriptEnabled(config.javascript_disabled ? FALSE : TRUE);
    settings->put_IsStatusBarEnabled(FALSE);
    settings->put_AreDevToolsEnabled(config.devtools.value_or(false) ? TRUE : FALSE);
    settings->put_AreDefaultContextMenusEnabled(TRUE);
    settings->put_IsZoomControlEnabled(config.zoom_hotkeys_enabled ? TRUE : FALSE);
    // Browser accelerator keys stay as the engine has them (on).
    if (config.user_agent) {
        auto settings2 = settings.as<ICoreWebView2Settings2>();
        if (!settings2) fatal(std::string(kSetupFailed) + "this WebView2 runtime cannot set a user agent");
        check(settings2->put_UserAgent(widen(*config.user_agent).c_str()), "could not set the user agent");
    }
}

void View::add_handlers() {
    std::weak_ptr<View> weak = weak_from_this();
    EventRegistrationToken token{};

    // No new windows: every request is marked handled and nothing opens.
    auto new_window =
        Callback<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*,
                 ICoreWebView2NewWindowRequestedEventArgs*>::make([](ICoreWebView2*,
                                                                     ICoreWebView2NewWindowRequestedEventArgs* args) {
            if (args != nullptr) args->put_Handled(TRUE);
            return S_OK;
        });
    check(webview->add_NewWindowRequested(new_window.get(), &token), "could not watch new-window requests");

    auto message = Callback<
        ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
        ICoreWebView2WebMessageReceivedEventArgs*>::make([weak](ICoreWebView2*,
                                                                ICoreWebView2WebMessageReceivedEventArgs* args) {
        return on(weak, [&](View& view) { view.message_received(args); });
    });
    check(webview->add_WebMessageReceived(message.get(), &token), "could not receive page messages");

    // Every request to http(s)://vireo.* is answered from the asset table.
    const std::wstring filter = (config.use_https_scheme ? L"https://" : L"http://") + widen(kAppScheme) + L".*";
    // The older filter reaches only the main frame and same-origin frames;
    // the newer one, where the runtime has it, every request source.
    if (auto webview22 = webview.as<ICoreWebView2_22>())
        check(webview22->AddWebResourceRequestedFilterWithRequestSourceKinds(
                  filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL,
                  COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL),
              "could not serve the app-local origin");
    else
        check(webview->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL),
              "could not serve the app-local origin");
    auto resource = Callback<
        ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*,
        ICoreWebView2WebResourceRequestedEventArgs*>::make([weak](ICoreWebView2*,
                                                                  ICoreWebView2WebResourceRequestedEventArgs* args) {
        return on(weak, [&](View& view) { view.resource_requested(args); });
    });
    check(webview->add_WebResourceRequested(resource.get(), &token), "could not serve the app-local origin");

    auto failed =
        Callback<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*>::make(
            [weak](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
                return on(weak, [&](View& view) { view.process_failed(args); });
            });
    check(webview->add_ProcessFailed(failed.get(), &token), "could not watch the engine's processes");

    // Keys typed into the page go to the engine's windows first; it asks
    // here, so the window's menu accelerators work while the page has focus.
    auto key = Callback<
        ICoreWebView2AcceleratorKeyPressedEventHandler, ICoreWebView2Controller*,
        ICoreWebView2AcceleratorKeyPressedEventArgs*>::make([weak](ICoreWebView2Controller*,
                                                                   ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
        return on(weak, [&](View& view) { view.accelerator_key(args); });
    });
    check(controller->add_AcceleratorKeyPressed(key.get(), &token), "could not watch the page's accelerator keys");

    navigation = std::make_shared<NavigationWatch>(
        backend, webview, backend.shell().context.config().product_name.value_or(config.title));
    navigation->on_completed = [weak](uint64_t, const std::wstring& address, bool success,
                                      COREWEBVIEW2_WEB_ERROR_STATUS) {
        if (auto view = weak.lock(); view && !view->closed) view->close_guard.completed(address, success);
    };
    // A new document: what the old ones listened for goes with them.
    navigation->on_content_loading = [shell = &backend.shell(), label = label] { shell->events.forget_view(label); };
    check(navigation->attach(), "could not watch navigations");
    fullscreen = std::make_shared<FullscreenWatch>(backend, hwnd, webview);
    check(fullscreen->attach(), "could not follow the page's fullscreen element");
}

// A dead render process leaves an error page: reload, at most kMaxReloads
// times a minute so a page that kills its renderer cannot loop. A dead
// browser process closes the view: start a new environment and view.
void View::process_failed(ICoreWebView2ProcessFailedEventArgs* args) {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
    if (args == nullptr || FAILED(args->get_ProcessFailedKind(&kind))) return;
    if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED) {
        reload("the render process of window " + label + " exited");
    } else if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE) {
        // Raised "every few seconds until the renderer process has become
        // responsive again". Never reloaded unasked: once the page has
        // stayed hung long enough, the person is asked (not from inside the
        // event: the question is modal).
        if (!unresponsive.report(UnresponsiveRule::Clock::now(), false)) return;
        std::fprintf(stderr, "vireo: the page of window %s is not responding; asking whether to wait\n", label.c_str());
        std::weak_ptr<View> weak = weak_from_this();
        backend.post([weak] {
            if (auto view = weak.lock(); view && !view->closed) view->ask_unresponsive();
        });
    } else if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
        std::fprintf(stderr, "vireo: the browser process of window %s exited; recreating the view\n", label.c_str());
        // Not from inside the dying view's own event.
        std::weak_ptr<View> weak = weak_from_this();
        backend.post([weak] {
            if (auto view = weak.lock(); view && !view->closed) view->restart();
        });
    }
}

// One stderr line either way.
void View::reload(const std::string& why) {
    if (!reloads.take(ReloadBudget::Clock::now())) {
        std::fprintf(stderr, "vireo: %s again; not reloaded (%zu reloads in the last minute)\n", why.c_str(),
                     ReloadBudget::kReloads);
        return;
    }
    std::fprintf(stderr, "vireo: %s; reloading the page\n", why.c_str());
    webview->Reload();
}

// "The page is not responding": Wait asks again after another while, Reload
// (the person's choice) reloads outside the crash budget.
void View::ask_unresponsive() {
    std::weak_ptr<View> weak = weak_from_this();
    const bool reload_page = ask_reload_unresponsive(hwnd);
    auto view = weak.lock();
    if (!view || view->closed) return;
    if (!reload_page) return view->unresponsive.waited(UnresponsiveRule::Clock::now());
    view->unresponsive.responsive();
    std::fprintf(stderr, "vireo: reloading the page of window %s, as the person chose\n", view->label.c_str());
    if (view->webview) view->webview->Reload();
}

// Drops the dead view and starts over from the environment; the new view
// gets the same settings, scripts and address.
void View::restart() {
    if (navigation) navigation->stop();
    navigation.reset();
    if (fullscreen) fullscreen->stop();
    fullscreen.reset();
    // Evaluations the dead page can no longer answer.
    for (auto& [nonce, done] : std::exchange(evaluations, {})) done(fail("the view's browser process exited"));
    // Closing moves keyboard focus back to the window (WM_SETFOCUS), which
    // must not find the closed controller.
    webview.reset();
    if (auto closing = std::exchange(controller, {})) closing->Close();
    scripts_pending = 0;
    environment_attempts = 0;
    // The new environment uses the same profile folder: wait (bounded) until
    // the old browser process has let it go.
    std::weak_ptr<View> weak = weak_from_this();
    browser_exit->then(kBrowserExitLimit, [weak] {
        auto view = weak.lock();
        if (view && !view->closed) view->new_environment();
    });
}

// The channel first, then the shell's scripts in order; navigation waits
// until the engine has taken all of them.
void View::add_scripts() {
    std::vector<std::string> sources{channel_script()};
    for (const Script& script : backend.shell().scripts)
        sources.push_back(script.top_frame_only ? top_frame_only(script.source) : script.source);

    scripts_pending = sources.size();
    std::weak_ptr<View> weak = weak_from_this();
    for (const std::string& source : sources) {
        auto added = Callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT, LPCWSTR>::make(
            [weak](HRESULT hr, LPCWSTR) {
                return on(weak, [&](View& view) {
                    check(hr, "could not add a page script");
                    if (--view.scripts_pending == 0) view.navigate();
                });
            });
        check(webview->AddScriptToExecuteOnDocumentCreated(widen(source).c_str(), added.get()),
              "could not add a page script");
    }
}

void View::navigate() {
    const std::string address = to_web_form(window_address(config.url), config.use_https_scheme);
    check(webview->Navigate(widen(address).c_str()), "could not open " + address);
}

void View::message_received(ICoreWebView2WebMessageReceivedEventArgs* args) {
    if (args == nullptr) return;
    // Who sent it, as the engine records it; the body never says.
    CoTaskString source;
    if (FAILED(args->get_Source(source.put()))) return;
    CoTaskString body;
    if (FAILED(args->TryGetWebMessageAsString(body.put()))) return;  // not one of ours

    // An evaluation reply is read only when its nonce is one still awaited.
    auto parsed = parse_page_message(narrow(body.view()),
                                     [this](std::string_view nonce) { return evaluations.contains(nonce); });
    if (auto* reply = std::get_if<EvaluationReply>(&parsed)) {
        auto it = evaluations.find(reply->nonce);
        if (it == evaluations.end()) return;
        EvalDone done = std::move(it->second);
        evaluations.erase(it);
        if (reply->ok) done(std::move(reply->json));
        else done(fail(reply->json));
        return;
    }
    auto* call = std::get_if<BridgeMessage>(&parsed);
    if (call == nullptr) return;
    std::optional<std::span<const uint8_t>> bytes;
    if (call->bytes) bytes = std::span<const uint8_t>(*call->bytes);
    CallSite site{label, label, narrow(source.view()),
                  app_local_origin(/*windows_form=*/true, config.use_https_scheme)};
    backend.shell().bridge.handle(call->json, bytes, site,
                                  std::make_shared<MessageReply>(weak_from_this(), backend, main_thread, call->id));
}

void View::resource_requested(ICoreWebView2WebResourceRequestedEventArgs* args) {
    if (args == nullptr) return;
    ComPtr<ICoreWebView2WebResourceRequest> request;
    if (FAILED(args->get_Request(request.put())) || !request) return;
    CoTaskString uri;
    if (FAILED(request->get_Uri(uri.put()))) return;
    auto url = to_scheme_form(narrow(uri.view()), config.use_https_scheme);
    if (!url) return;  // not app-local: the engine loads it

    const Context& context = backend.shell().context;
    SchemeResponse response = serve_asset(context.assets(), context.config().app.security, *url, origin,
                                          [] { return os::random_16(); });

    auto stream = memory_stream(response.body);
    if (!stream) fatal("Failed to answer " + *url + ": out of memory");
    std::string headers;
    for (const auto& [name, value] : response.headers) {
        if (!headers.empty()) headers += "\r\n";
        headers += name + ": " + value;
    }
    const wchar_t* reason = response.status == 200 ? L"OK" : L"Internal Server Error";
    ComPtr<ICoreWebView2WebResourceResponse> answer;
    HRESULT hr = environment->CreateWebResourceResponse(stream.get(), response.status, reason, widen(headers).c_str(),
                                                        answer.put());
    if (FAILED(hr)) fatal("Failed to answer " + *url + ": " + hresult_text(hr));
    args->put_Response(answer.get());
}

// The page agreed to close: the window goes through the normal path, after
// the engine's event that said so has returned.
void View::close_window() {
    backend.post([window = hwnd] {
        if (IsWindow(window)) DestroyWindow(window);
    });
}

void View::accelerator_key(ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
    COREWEBVIEW2_KEY_EVENT_KIND kind{};
    UINT key = 0;
    if (args == nullptr || FAILED(args->get_KeyEventKind(&kind)) || FAILED(args->get_VirtualKey(&key))) return;
    if (kind != COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN && kind != COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN) return;
    const auto down = [](int vk) { return (GetKeyState(vk) & 0x8000) != 0; };
    if (backend.menus().accelerator_key(hwnd, key, down(VK_CONTROL), down(VK_SHIFT), down(VK_MENU)))
        args->put_Handled(TRUE);
}

void View::post_reply(const std::string& json) {
    // A document that navigated away meanwhile simply never sees the reply.
    if (webview) webview->PostWebMessageAsJson(widen(json).c_str());
}

class Wv2View final : public WebView {
public:
    explicit Wv2View(std::shared_ptr<View> view) : view_(std::move(view)) {}

    Result<void> open_devtools() override {
        if (!view_->webview) return fail("the view is not ready yet");
        if (HRESULT hr = view_->webview->OpenDevToolsWindow(); FAILED(hr))
            return fail("cannot open the development tools: " + os::error_text(static_cast<int>(hr)));
        return {};
    }
    ~Wv2View() override {
        view_->closed = true;
        for (auto& [nonce, done] : view_->evaluations) done(fail("the window was closed"));
        view_->evaluations.clear();
        if (view_->navigation) view_->navigation->stop();
        view_->navigation.reset();
        if (view_->fullscreen) view_->fullscreen->stop();
        view_->fullscreen.reset();
        view_->webview.reset();
        if (auto closing = std::exchange(view_->controller, {})) closing->Close();
        view_->environment.reset();
    }

    void resize(const RECT& bounds) override {
        if (!view_->controller) return;
        // A minimized window has an empty client area (the window code
        // passes an empty rectangle for SIZE_MINIMIZED).
        // Hide the view then, so the engine throttles its work, as the
        // controller's documentation asks.
        const bool visible = bounds.right > bounds.left && bounds.bottom > bounds.top;
        view_->controller->put_IsVisible(visible ? TRUE : FALSE);
        if (visible) view_->controller->put_Bounds(bounds);
    }

    bool close_page() override { return view_->webview && view_->close_guard.request(view_->webview.get()); }

    void focus() override {
        if (view_->controller) view_->controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
        else view_->focus_wanted = true;
    }

    // The engine positions popups (select lists, dialogs) and reports
    // accessibility bounds from the parent's position.
    void moved() override {
        if (view_->controller) view_->controller->NotifyParentWindowPositionChanged();
    }

    void evaluate(std::string script, EvalDone done) override {
        if (!view_->webview) {
            done(fail("the view of window " + view_->label + " is not ready"));
            return;
        }
        std::string nonce = hex(os::random_16());
        view_->evaluations.emplace(nonce, std::move(done));
        std::weak_ptr<View> weak = view_;
        auto ran = Callback<ICoreWebView2ExecuteScriptCompletedHandler, HRESULT, LPCWSTR>::make(
            [weak, nonce](HRESULT hr, LPCWSTR) {
                return View::on(weak, [&](View& view) {
                    if (SUCCEEDED(hr)) return;  // the page posts the result
                    auto it = view.evaluations.find(nonce);
                    if (it == view.evaluations.end()) return;
                    EvalDone failed = std::move(it->second);
                    view.evaluations.erase(it);
                    failed(fail("script failed: " + hresult_text(hr)));
                });
            });
        HRESULT hr = view_->webview->ExecuteScript(widen(evaluation_script(script, nonce)).c_str(), ran.get());
        if (FAILED(hr)) {
            auto it = view_->evaluations.find(nonce);
            EvalDone failed = std::move(it->second);
            view_->evaluations.erase(it);
            failed(fail("script failed: " + hresult_text(hr)));
        }
    }

private:
    std::shared_ptr<View> view_;
};

}  // namespace

Result<std::unique_ptr<WebView>> create_webview(Backend& backend, Window& window) {
    const Overrides overrides = read_overrides();
    auto runtime = find_runtime(overrides);
    if (!runtime) return fail("Could not find the webview runtime, make sure it is installed");

    // The view and the shell's drop target need OLE on this (the main) thread,
    // in a single-threaded apartment; a second initialisation is harmless.
    HRESULT ole = OleInitialize(nullptr);
    if (FAILED(ole)) return fail("could not initialise OLE: " + hresult_text(ole));

    auto view = std::make_shared<View>(backend, window);
    view->runtime = *runtime;
    // The documented overrides replace the profile folder and add to the
    // engine's arguments.
    view->data_folder = overrides.user_data_folder.value_or(window.data_folder);
    view->arguments = widen(browser_arguments(*window.config));
    if (overrides.additional_arguments && !overrides.additional_arguments->empty())
        view->arguments += (view->arguments.empty() ? L"" : L" ") + *overrides.additional_arguments;
    HRESULT hr = view->start_environment();
    if (FAILED(hr)) return fail("could not start the WebView2 runtime: " + hresult_text(hr));
    return std::unique_ptr<WebView>(std::make_unique<Wv2View>(std::move(view)));
}

}  // namespace vireo::win32
