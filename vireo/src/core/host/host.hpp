// What every backend does the same way: it builds the configured windows once
// the event loop runs, keeps the list of open windows, ends the loop when the
// last one closes or a handler fails, and runs the exit sequence. A backend
// derives from Host and implements the narrow hooks below: run and quit its
// loop, post work to the main thread, open one window, evaluate a script in a
// window's view.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/host/handler.hpp"
#include "core/desktop/instance.hpp"
#include "core/host/shell.hpp"
#include "core/host/window_system.hpp"

namespace vireo {

// One open window as the core sees it; a backend derives its record with the
// platform handles and answers for it what the windowing system reports.
struct HostWindow {
    virtual ~HostWindow() = default;
    virtual WindowFacts facts() const = 0;
    // The view, relative to the window's client area.
    virtual PixelRect webview_bounds() const = 0;
    virtual Result<void> toggle_maximize() = 0;
    // Called only for a window whose description turns the tools on.
    virtual Result<void> toggle_devtools() = 0;
    // Shows the window to the person: restored if minimized, raised, focused;
    // with the launcher's activation token `token` when there is one (empty:
    // none), which the windowing system may require before it raises.
    virtual void present(std::string_view token) { (void)token; }

    std::string label;
    const WindowConfig* config = nullptr;
};

class Host : public App, public WindowSystem {
public:
    // `launch_token`: the activation token this start was launched with
    // (core/desktop/activation.hpp), read before the platform opened its
    // display; handed over when another process holds the instance.
    explicit Host(Shell& shell, std::string launch_token = {});

    // Runs the event loop until the last window closes, then ends the process
    // with status 0 (the exit sequence in host.cpp). A fatal failure in a
    // handler ends the loop and is rethrown from here, so it unwinds to the
    // process entry; a loop that cannot start comes back as an error.
    Result<void> run();

    // Runs `fn` as an event handler: nothing escapes into the C or COM
    // caller; a failure ends the loop (see run()).
    template <class F>
    void guard(F&& fn) noexcept {
        if (std::exception_ptr failure = run_handler(std::forward<F>(fn))) abort_loop(std::move(failure));
    }

    // Runs `fn` on the main thread, inside guard(); callable from any thread.
    virtual void post(std::function<void()> fn) = 0;

    Shell& shell() noexcept { return shell_; }
    Events& events() override { return shell_.events; }
    void evaluate(std::string_view label, std::string script, std::function<void(Result<std::string>)> done) override;
    // WindowSystem by label, through the window's own record; monitors and
    // the cursor are the backend's.
    std::vector<std::string> window_labels() const override;
    std::optional<WindowFacts> window_facts(std::string_view label) const override;
    Result<void> toggle_maximize(std::string_view label) override;
    std::optional<PixelRect> webview_bounds(std::string_view label) const override;
    Result<void> toggle_devtools(std::string_view label) override;

    // The open window labelled `label`, or null.
    HostWindow* find_window(std::string_view label) const;
    // The first open window of the backend's type `W` that `match` accepts.
    template <class W, class Match>
    W* find_window_if(Match&& match) const {
        for (const auto& w : windows_)
            if (match(static_cast<const W&>(*w))) return static_cast<W*>(w.get());
        return nullptr;
    }

protected:
    // --- Hooks, all called on the main thread ---
    // Prepares what the loop needs; an error ends run() before the loop.
    virtual Result<void> prepare_loop() { return {}; }
    // Runs the platform's event loop until quit_loop().
    virtual void run_loop() = 0;
    virtual void quit_loop() = 0;
    // Makes the window `config` describes, keeps it (keep_window) and starts
    // its view on the window's address. An error is a set-up failure.
    virtual Result<void> open_window(const WindowConfig& config) = 0;
    // App::evaluate in an open window.
    virtual void evaluate_in(HostWindow& window, std::string script, std::function<void(Result<std::string>)> done) = 0;
    // After the loop ended and the worker pool stopped: let the engine's
    // objects go before the process ends.
    virtual void release_engine() {}
    // The means to hold this run's instance name (core/instance.hpp); none:
    // every start runs.
    virtual std::unique_ptr<InstanceChannel> instance_channel() { return nullptr; }

    // --- For the backend ---
    HostWindow& keep_window(std::unique_ptr<HostWindow> window);
    // The window closed: forget it; the loop ends after the last one.
    void window_closed(const HostWindow* window);
    // The folder a window's browser profile lives in: its data directory, or
    // <user data home>/<identifier>. Failing that is a set-up failure.
    std::string profile_folder(const WindowConfig& config) const;

private:
    void on_ready();
    InstanceRole claim_instance();
    void abort_loop(std::exception_ptr error);

    Shell& shell_;
    std::vector<std::unique_ptr<HostWindow>> windows_;
    std::unique_ptr<InstanceChannel> instance_;  // holds the name until the process ends
    std::string launch_token_;
    std::exception_ptr failure_;
    bool ready_ = false;
};

// The end of each backend's Builder::run: the built shell and the backend
// `Backend` live until the process ends (a normal close never returns).
template <class Backend, class... Args>
Result<void> run_host(Result<std::unique_ptr<Shell>> built, Args&&... backend_args) {
    if (!built) return Error{built.error()};
    static std::unique_ptr<Shell> shell = std::move(built).value();
    static Backend backend(*shell, std::forward<Args>(backend_args)...);
    return backend.run();
}

}  // namespace vireo
