// The Win32 backend: the Host hooks over the Win32 message loop; one per
// process, alive until the process ends. Windows and the message loop live in
// this folder; the browser view (WebView2) lives in webview2/ behind WebView
// below.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/host/host.hpp"
#include "menu.hpp"

namespace vireo::win32 {

// The browser view of one window (webview2/). Every method is called on the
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
    // Asks the page whether the window may close (its `beforeunload`); the
    // view closes the window once the page agrees. False when the view cannot
    // ask yet: the window closes at once.
    virtual bool close_page() = 0;
};

// single_instance.cpp: a named mutex and a message-only window.
std::unique_ptr<InstanceChannel> windows_instance_channel();

struct Window final : HostWindow {
    // What the system reports (window_system.cpp).
    WindowFacts facts() const override;
    PixelRect webview_bounds() const override;
    Result<void> toggle_maximize() override;
    Result<void> toggle_devtools() override;
    void present(std::string_view token) override;

    HWND hwnd = nullptr;       // destroyed by the system when the user closes it
    std::wstring data_folder;  // the view's profile folder
    std::unique_ptr<WebView> view;
};

class Backend final : public Host {
public:
    explicit Backend(Shell& shell) : Host(shell) {}

    void post(std::function<void()> fn) override;
    Window* find(HWND hwnd) const {
        return find_window_if<Window>([&](const Window& w) { return w.hwnd == hwnd; });
    }
    // The window procedure saw WM_DESTROY (window.cpp).
    void window_destroyed(HWND hwnd) {
        menus_.window_closed(hwnd);
        window_closed(find(hwnd));
    }
    Menus& menus() noexcept { return menus_; }

    // The display's side of WindowSystem (window_system.cpp).
    std::vector<MonitorFacts> monitors() const override;
    std::optional<std::pair<int64_t, int64_t>> cursor_position() const override;

private:
    // Host hooks (app.cpp).
    Result<void> prepare_loop() override;
    void run_loop() override;
    void quit_loop() override { PostQuitMessage(0); }
    Result<void> open_window(const WindowConfig& config) override;
    void evaluate_in(HostWindow& window, std::string script, std::function<void(Result<std::string>)> done) override;
    std::unique_ptr<InstanceChannel> instance_channel() override { return windows_instance_channel(); }

    HWND dispatcher_ = nullptr;  // message-only window that runs post()ed work
    Menus menus_{*this};         // menu bars, popups and tray icons
};

// window.cpp: a hidden top-level window from its description, with the
// default icon when it names none. show_window() shows it as described
// (maximized with its restore size, focused or not).
Result<HWND> create_window(Backend& backend, const WindowConfig& config, const std::optional<Icon>& icon);
void show_window(HWND hwnd, const WindowConfig& config);

// dialog.cpp: the modal "Error" task dialog for a missing runtime.
void show_missing_runtime_dialog();

// --- Implemented by the WebView2 part (webview2/) -------------------------

// The version of the installed WebView2 runtime available to this user, or
// nothing when none is installed.
std::optional<std::wstring> find_webview2_runtime();

// Starts creating the browser view inside `window.hwnd` (which exists but is
// not shown yet) with its profile in `window.data_folder`, and navigates it
// to the window's address once created. Failures that arrive later go
// through backend.guard() as fatal failures.
Result<std::unique_ptr<WebView>> create_webview(Backend& backend, Window& window);

}  // namespace vireo::win32
