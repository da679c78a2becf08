// The GTK backend: the Host hooks over GTK's main loop and WebKitGTK views;
// one per process, alive until the process ends.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/host/host.hpp"
#include "menu.hpp"
#include "ptr.hpp"

namespace vireo::gtk {

// single_instance.cpp: the session bus's name, or an abstract socket without one.
std::unique_ptr<InstanceChannel> session_instance_channel();

struct Window final : HostWindow {
    // What GDK and the window manager report (window_system.cpp).
    WindowFacts facts() const override;
    PixelRect webview_bounds() const override;
    Result<void> toggle_maximize() override;
    Result<void> toggle_devtools() override;
    void present() override;

    GtkWidget* window = nullptr;    // owned by GTK's toplevel list until destroyed
    GtkWidget* content = nullptr;   // vertical box in window: bars above and below the view
    WebKitWebView* view = nullptr;  // child of content, filling what the bars leave
    std::string origin;             // Access-Control-Allow-Origin for packaged files
};

class Backend final : public Host {
public:
    explicit Backend(Shell& shell) : Host(shell) {}
    // What pages still hold (menus, tray icons) goes while the menus that
    // show it are alive.
    ~Backend() override { shell().resources.clear(); }

    void post(std::function<void()> fn) override;
    const Window* find(WebKitWebView* view) const;

    // The display's side of WindowSystem (window_system.cpp).
    std::vector<MonitorFacts> monitors() const override;
    std::optional<std::pair<int64_t, int64_t>> cursor_position() const override;

private:
    // Host hooks (app.cpp).
    void run_loop() override;
    void quit_loop() override;
    Result<void> open_window(const WindowConfig& config) override;
    void evaluate_in(HostWindow& window, std::string script, std::function<void(Result<std::string>)> done) override;
    void release_engine() override { contexts_.clear(); }
    std::unique_ptr<InstanceChannel> instance_channel() override { return session_instance_channel(); }

    Result<WebKitWebContext*> web_context_for(const WindowConfig& config);

    std::map<std::string, ObjectPtr<WebKitWebContext>> contexts_;  // by data folder
    Menus menus_{*this};                                           // menu bars, popups and tray icons
};

// window.cpp: a toplevel from its description.
GtkWidget* create_window(const WindowConfig& config, const std::optional<Icon>& icon);
// context.cpp: a web context keeping its profile in `data_dir` (empty:
// ephemeral), with the app-local scheme and the web-process extension.
Result<ObjectPtr<WebKitWebContext>> create_web_context(Backend& backend, const std::string& data_dir,
                                                       const WindowConfig& config);
// webview.cpp: the browser view of one window.
WebKitWebView* create_webview(Backend& backend, WebKitWebContext* context, const WindowConfig& config);
// events.cpp: the window's own events (resize, move, focus, close
// requested, scale, theme) go to the event bus under its label.
void emit_window_events(Backend& backend, GtkWidget* window, std::string_view label);
// recovery.cpp: the view shows the shell's own page for an address that
// cannot be reached (retrying it) and reloads after its web process died.
void watch_failures(WebKitWebView* view, std::string_view window, std::string_view product);
// keys.cpp: find, print and reload keys.
void add_browser_keys(Window& window);
// close_guard.cpp: closing asks the page's beforeunload first.
void guard_close(Window& window);
// spelling.cpp: spell checking in the person's languages.
void enable_spell_checking(WebKitWebContext* context);
// Sets up spell checking of the view's context once the view's first page has
// loaded (once per context), off the path of the first request.
void enable_spell_checking_after_load(WebKitWebView* view);
// downloads.cpp: responses a page cannot show are saved into the download
// folder and shown in a bar at the bottom of their window.
void save_downloads(Backend& backend, WebKitWebContext* context);
// permission_question.cpp: the person is asked before a page gets
// notifications, location, camera, microphone, screen or clipboard.
void ask_permissions(Backend& backend, WebKitWebView* view);
// Each new web process starts knowing the run's notification answers, so a
// page reading Notification.permission sees them before it asks.
void share_notification_answers(WebKitWebContext* context);
// notifications.cpp: page notifications go to the desktop's notification
// service; a click on one brings its window to the front.
void show_notifications(Backend& backend, WebKitWebView* view);
// scheme.cpp: answers app-local requests from the asset table.
void register_app_scheme(Backend& backend, WebKitWebContext* context);

}  // namespace vireo::gtk
