// The Win32 message loop: builds the configured windows when the loop runs,
// ends the process when the last of them closes, and carries work posted
// from other threads to the main thread.
#include <cstdlib>

#include "../core/os.hpp"
#include "win32.backend.hpp"
#include "win32.dpi.hpp"
#include "win32.text.hpp"

namespace vireo {

Result<void> Builder::run(Context context) && {
    // Shell and backend live until the process ends; a normal close never
    // returns from here.
    auto built = std::move(*this).build(std::move(context));
    if (!built) return Error{built.error()};
    static std::unique_ptr<Shell> shell = std::move(built).value();
    static win32::Backend backend(*shell);
    return backend.run();
}

namespace win32 {
namespace {

constexpr wchar_t kDispatcherClass[] = L"VireoDispatcher";
constexpr UINT kRunTask = WM_APP + 1;

using Task = std::function<void()>;

LRESULT CALLBACK dispatcher_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lp);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    } else if (msg == kRunTask) {
        std::unique_ptr<Task> task(reinterpret_cast<Task*>(lp));
        auto* backend = reinterpret_cast<Backend*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (backend != nullptr && task) backend->guard(*task);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

std::wstring profile_folder(const WindowConfig& config, const std::string& identifier) {
    if (config.data_directory) return widen(*config.data_directory);
    auto home = os::user_data_home();
    if (!home) fatal("Failed to setup app: " + home.error());
    return widen(*home) + L"\\" + widen(identifier);
}

}  // namespace

Result<void> Backend::run() {
    enable_per_monitor_dpi();
    // A message-only window: its messages survive modal loops (dialogs,
    // window moves), which thread messages do not.
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = dispatcher_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kDispatcherClass;
    if (RegisterClassExW(&wc) == 0)
        return fail("cannot register the message window: " + os::error_text(static_cast<int>(GetLastError())));
    dispatcher_ = CreateWindowExW(0, kDispatcherClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), this);
    if (dispatcher_ == nullptr)
        return fail("cannot create the message window: " + os::error_text(static_cast<int>(GetLastError())));

    post([this] { on_ready(); });
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    if (failure_) std::rethrow_exception(failure_);
    // The last window closed: nothing can refuse the exit request. Running
    // commands finish while the shell they use is alive (their replies post
    // to a loop that no longer runs); then the process ends.
    shell_.pool.stop();
    std::exit(0);
}

void Backend::post(std::function<void()> fn) {
    auto task = std::make_unique<Task>(std::move(fn));
    if (PostMessageW(dispatcher_, kRunTask, 0, reinterpret_cast<LPARAM>(task.get()))) task.release();
}

void Backend::abort_loop(std::exception_ptr error) {
    if (!failure_) failure_ = std::move(error);
    PostQuitMessage(kFatalExitStatus);
}

void Backend::on_ready() {
    for (const WindowConfig& config : shell_.context.config().app.windows) {
        if (config.create) open_window(config);
    }
    ready_ = true;
    if (windows_.empty()) {
        PostQuitMessage(0);
        return;
    }
    for (auto& hook : shell_.setup) hook(*this);
}

void Backend::open_window(const WindowConfig& config) {
    auto record = std::make_unique<Window>();
    record->label = config.label;
    record->config = &config;
    record->data_folder = profile_folder(config, shell_.context.config().identifier);

    auto hwnd = create_window(*this, config, shell_.context.default_icon());
    if (!hwnd) fatal("Failed to setup app: " + hwnd.error());
    record->hwnd = *hwnd;
    Window& window = *windows_.emplace_back(std::move(record));

    if (!find_webview2_runtime()) {
        show_missing_runtime_dialog();
        fatal("Failed to setup app: runtime error: Could not find the webview runtime, make sure it is installed");
    }
    auto view = create_webview(*this, window);
    if (!view) fatal("Failed to setup app: " + view.error());
    window.view = std::move(*view);
    RECT client;
    GetClientRect(window.hwnd, &client);
    window.view->resize(client);
    show_window(window.hwnd, config);
}

void Backend::window_destroyed(HWND hwnd) {
    std::erase_if(windows_, [&](const auto& w) { return w->hwnd == hwnd; });
    if (windows_.empty() && ready_) PostQuitMessage(0);
}

Window* Backend::find(HWND hwnd) const {
    for (const auto& w : windows_)
        if (w->hwnd == hwnd) return w.get();
    return nullptr;
}

Window* Backend::find(std::string_view label) const {
    for (const auto& w : windows_)
        if (w->label == label) return w.get();
    return nullptr;
}

void Backend::evaluate(std::string_view label, std::string script,
                       std::function<void(Result<std::string>)> done) {
    Window* window = find(label);
    if (window == nullptr || !window->view) return done(fail("no window labelled " + std::string(label)));
    window->view->evaluate(std::move(script), std::move(done));
}

}  // namespace win32
}  // namespace vireo
