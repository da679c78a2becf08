// The Win32 backend's Host hooks: the message loop, a message-only window
// that carries work posted from other threads to the main thread, and each
// configured window made with its WebView2 view.
#include "core/bridge/app_origin.hpp"
#include "core/host/os.hpp"
#include "../os/windows/text.hpp"
#include "backend.hpp"
#include "dpi.hpp"

namespace vireo {

Result<void> Builder::run(Context context) && {
    return run_host<win32::Backend>(std::move(*this).build(std::move(context)));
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

}  // namespace

Result<void> Backend::prepare_loop() {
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
    return {};
}

void Backend::run_loop() {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // The menu bar's accelerators, while its window has the focus.
        if (HACCEL table = msg.hwnd != nullptr ? menus_.accelerators(msg.hwnd) : nullptr;
            table != nullptr && TranslateAcceleratorW(GetAncestor(msg.hwnd, GA_ROOT), table, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void Backend::post(std::function<void()> fn) {
    auto task = std::make_unique<Task>(std::move(fn));
    if (PostMessageW(dispatcher_, kRunTask, 0, reinterpret_cast<LPARAM>(task.get()))) task.release();
}

Result<void> Backend::open_window(const WindowConfig& config) {
    auto record = std::make_unique<Window>();
    record->label = config.label;
    record->config = &config;
    record->data_folder = widen(profile_folder(config));

    auto hwnd = create_window(*this, config, shell().context.default_icon());
    if (!hwnd) return Error{hwnd.error()};
    record->hwnd = *hwnd;
    // Kept before the view exists: the window procedure finds it by handle.
    auto& window = static_cast<Window&>(keep_window(std::move(record)));
    menus_.window_opened(window.label, window.hwnd);

    if (!find_webview2_runtime()) {
        show_missing_runtime_dialog();
        return fail("runtime error: Could not find the webview runtime, make sure it is installed");
    }
    auto view = create_webview(*this, window);
    if (!view) return Error{view.error()};
    window.view = std::move(*view);
    RECT client;
    GetClientRect(window.hwnd, &client);
    window.view->resize(client);
    show_window(window.hwnd, config);
    return {};
}

void Backend::evaluate_in(HostWindow& window, std::string script, std::function<void(Result<std::string>)> done) {
    auto& w = static_cast<Window&>(window);
    if (!w.view) return done(fail("no window labelled " + w.label));
    w.view->evaluate(std::move(script), std::move(done));
}

}  // namespace win32
}  // namespace vireo
