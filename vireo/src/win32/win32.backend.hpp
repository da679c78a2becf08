// The Win32 backend's state: one per process, alive until the process ends.
// The window, message loop, exit and fatal handling live in win32.*.cpp; the
// browser view (WebView2) lives in wv2.*.cpp behind WebView below.
#pragma once

#include <windows.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../core/handler.hpp"
#include "../core/shell.hpp"
#include "vireo/fatal.hpp"

namespace vireo::win32 {

// The browser view of one window (wv2.*.cpp). Every method is called on the
// main thread.
class WebView {
public:
    virtual ~WebView() = default;
    // The window's client area changed (physical pixels, client coordinates).
    virtual void resize(const RECT& bounds) = 0;
    // The window was activated: move keyboard focus into the page (now, or
    // as soon as the page can take it).
    virtual void focus() = 0;
    // The window moved on the screen.
    virtual void moved() = 0;
    // App::evaluate for this view.
    virtual void evaluate(std::string script, std::function<void(Result<std::string>)> done) = 0;
    // Opens the engine's development tools.
    virtual Result<void> open_devtools() = 0;
};

struct Window {
    std::string label;
    const WindowConfig* config = nullptr;
    HWND hwnd = nullptr;       // destroyed by the system when the user closes it
    std::wstring data_folder;  // the view's profile folder
    std::unique_ptr<WebView> view;
};

class Backend final : public App, public WindowSystem {
public:
    explicit Backend(Shell& shell) : shell_(shell) { shell_.windows.system = this; }

    Result<void> run();
    void evaluate(std::string_view label, std::string script,
                  std::function<void(Result<std::string>)> done) override;
    Events& events() override { return shell_.events; }

    Shell& shell() noexcept { return shell_; }
    Window* find(HWND hwnd) const;
    Window* find(std::string_view label) const;

    // WindowSystem (win32.windows.cpp).
    std::vector<std::string> window_labels() const override;
    std::optional<WindowFacts> window_facts(std::string_view label) const override;
    std::vector<MonitorFacts> monitors() const override;
    std::optional<std::pair<int64_t, int64_t>> cursor_position() const override;
    Result<void> toggle_maximize(std::string_view label) override;
    std::optional<PixelRect> webview_bounds(std::string_view label) const override;
    Result<void> toggle_devtools(std::string_view label) override;

    // Runs `fn` as an event handler: a fatal failure inside it ends the
    // message loop and is rethrown from run(), so it unwinds to the process
    // entry.
    template <class F>
    void guard(F&& fn) noexcept {
        if (std::exception_ptr failure = run_handler(std::forward<F>(fn))) abort_loop(std::move(failure));
    }

    // Runs `fn` on the main thread, inside guard(); callable from any thread.
    void post(std::function<void()> fn);

    // Window procedure events (win32.app.cpp).
    void window_destroyed(HWND hwnd);

private:
    void on_ready();
    void open_window(const WindowConfig& config);
    void abort_loop(std::exception_ptr error);

    Shell& shell_;
    HWND dispatcher_ = nullptr;  // message-only window that runs post()ed work
    std::vector<std::unique_ptr<Window>> windows_;
    std::exception_ptr failure_;
    bool ready_ = false;
};

// win32.window.cpp: a hidden top-level window from its description, with the
// default icon when it names none. show_window() shows it as described
// (maximized with its restore size, focused or not).
Result<HWND> create_window(Backend& backend, const WindowConfig& config, const std::optional<Icon>& icon);
void show_window(HWND hwnd, const WindowConfig& config);

// win32.dialog.cpp: the modal "Error" task dialog for a missing runtime.
void show_missing_runtime_dialog();

// --- Implemented by the WebView2 part (wv2.*.cpp) -------------------------

// The version of the installed WebView2 runtime available to this user, or
// nothing when none is installed.
std::optional<std::wstring> find_webview2_runtime();

// Starts creating the browser view inside `window.hwnd` (which exists but is
// not shown yet) with its profile in `window.data_folder`, and navigates it
// to the window's address once created. Failures that arrive later go
// through backend.guard() as fatal failures.
Result<std::unique_ptr<WebView>> create_webview(Backend& backend, Window& window);

}  // namespace vireo::win32
