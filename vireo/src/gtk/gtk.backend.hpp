// The GTK backend's state: one per process, alive until the process ends.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../core/handler.hpp"
#include "../core/shell.hpp"
#include "vireo/fatal.hpp"
#include "gtk.ptr.hpp"

namespace vireo::gtk {

struct Window {
    std::string label;
    const WindowConfig* config = nullptr;
    GtkWidget* window = nullptr;  // owned by GTK's toplevel list until destroyed
    WebKitWebView* view = nullptr;  // child of window
    std::string origin;             // Access-Control-Allow-Origin for packaged files
};

class Backend final : public App, public WindowSystem {
public:
    explicit Backend(Shell& shell) : shell_(shell) { shell_.windows.system = this; }

    Result<void> run();
    void evaluate(std::string_view label, std::string script,
                  std::function<void(Result<std::string>)> done) override;
    Events& events() override { return shell_.events; }

    Shell& shell() noexcept { return shell_; }
    const Window* find(WebKitWebView* view) const;
    const Window* find(std::string_view label) const;

    // WindowSystem (gtk.windows.cpp).
    std::vector<std::string> window_labels() const override;
    std::optional<WindowFacts> window_facts(std::string_view label) const override;
    std::vector<MonitorFacts> monitors() const override;
    std::optional<std::pair<int64_t, int64_t>> cursor_position() const override;
    Result<void> toggle_maximize(std::string_view label) override;
    std::optional<PixelRect> webview_bounds(std::string_view label) const override;
    Result<void> toggle_devtools(std::string_view label) override;

    // Runs `fn` as an event handler: a fatal failure inside it ends the event
    // loop and is rethrown from run(), so it unwinds to the process entry.
    template <class F>
    void guard(F&& fn) noexcept {
        if (std::exception_ptr failure = run_handler(std::forward<F>(fn))) abort_loop(std::move(failure));
    }

    void window_closed(GtkWidget* window);

private:
    void on_ready();
    void open_window(const WindowConfig& config);
    void abort_loop(std::exception_ptr error);
    WebKitWebContext* web_context_for(const WindowConfig& config);

    Shell& shell_;
    std::vector<std::unique_ptr<Window>> windows_;
    std::map<std::string, ObjectPtr<WebKitWebContext>> contexts_;  // by data folder
    std::exception_ptr failure_;
    bool ready_ = false;
};

// The address a view loads for a window's `url`: app-local paths under
// vireo://localhost/.
std::string view_address(const WindowUrl& url);
// gtk.window.cpp: a toplevel from its description.
GtkWidget* create_window(const WindowConfig& config, const std::optional<Icon>& icon);
// gtk.context.cpp: a web context keeping its profile in `data_dir` (empty:
// ephemeral), with the app-local scheme and the web-process extension.
Result<ObjectPtr<WebKitWebContext>> create_web_context(Backend& backend, const std::string& data_dir,
                                                       const WindowConfig& config);
// gtk.webview.cpp: the browser view of one window.
WebKitWebView* create_webview(Backend& backend, WebKitWebContext* context, const WindowConfig& config);
// gtk.events.cpp: the window's own events (resize, move, focus, close
// requested, scale, theme) go to the event bus under its label.
void emit_window_events(Backend& backend, GtkWidget* window, std::string_view label);
// gtk.recovery.cpp: the view shows the shell's own page for an address that
// cannot be reached (retrying it) and reloads after its web process died.
void watch_failures(WebKitWebView* view, std::string_view window, std::string_view product);
// gtk.scheme.cpp: answers app-local requests from the asset table.
void register_app_scheme(Backend& backend, WebKitWebContext* context);

}  // namespace vireo::gtk
