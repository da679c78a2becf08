// The GTK backend: the Host hooks over GTK's main loop and WebKitGTK views;
// one per process, alive until the process ends.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/bars/fullscreen_bars.hpp"
#include "core/browser/document_site.hpp"
#include "core/host/host.hpp"
#include "menu.hpp"
#include "ptr.hpp"

namespace vireo::gtk {

// single_instance.cpp: the session bus's name, or without one a socket in
// the user's private runtime folder.
std::unique_ptr<InstanceChannel> session_instance_channel();
// session_bus.cpp: whether there is a session bus to use; before GTK starts,
// start_no_session_bus keeps anything from launching one when there is none.
bool session_bus_configured();
void start_no_session_bus();

struct Window final : HostWindow {
    // What GDK and the window manager report (window_system.cpp).
    WindowFacts facts() const override;
    PixelRect webview_bounds() const override;
    Result<void> toggle_maximize() override;
    Result<void> toggle_devtools() override;
    void present(std::string_view token) override;

    GtkWidget* window = nullptr;    // owned by GTK's toplevel list until destroyed
    GtkWidget* content = nullptr;   // vertical box in window: bars above and below the view
    WebKitWebView* view = nullptr;  // child of content, filling what the bars leave
    std::string origin;             // Access-Control-Allow-Origin for packaged files
};

class Backend final : public Host {
public:
    Backend(Shell& shell, std::string launch_token) : Host(shell, std::move(launch_token)) {}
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

// window_system.cpp: restores, raises and focuses `window`, with a
// launcher's or notification service's activation token (empty: none).
void present_window(GtkWidget* window, std::string_view token);
// identity.cpp: opens the display under the application identifier (app
// id, WM_CLASS, icon name); false when GTK cannot open one.
bool open_display(const Config& config);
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
// unresponsive.cpp: a page that stops responding for a while (and is not
// waiting on a question or dialog) makes the window ask "The page is not
// responding", Wait or Reload.
void ask_when_unresponsive(WebKitWebView* view);
// keys.cpp: find, print and reload keys.
void add_browser_keys(Window& window);
// regions.cpp: F6 and Shift+F6 move the keyboard between the page and the
// bars and questions shown.
void focus_next_region(Window& window);
void focus_previous_region(Window& window);
// page_focus.cpp: the keyboard starts in the page's document and follows
// each new one that replaces it.
void keep_focus_in_page(Window& window);
// close_guard.cpp: closing asks the page's beforeunload first; a close asked
// for while a modal dialog is open is carried out once the dialog is gone.
void guard_close(Window& window);
// Whether a close of `window` was asked for and is kept or under way.
bool close_pending(GtkWidget* window);
// kept_close.cpp: a close asked for while a modal dialog holds GTK's grab
// reaches keep_close instead of being dropped.
void watch_closes_under_dialogs();
void keep_close(GtkWidget* window);
// spelling.cpp: spell checking in the person's languages.
void enable_spell_checking(WebKitWebContext* context);
// Sets up spell checking of the view's context once the view's first page has
// loaded (once per context), off the path of the first request.
void enable_spell_checking_after_load(WebKitWebView* view);
// downloads.cpp: responses a page cannot show are saved into the download
// folder and shown in a bar at the bottom of their window.
void save_downloads(Backend& backend, WebKitWebContext* context);
// Responses the view cannot show become downloads; the person's presses
// and keys in the view let its downloads go without a question.
void watch_downloads(Window& window);
// How many downloads a view started still run (not counting those waiting
// for the person's answer); cancelling ends all of them at once.
size_t running_downloads(WebKitWebView* view);
void cancel_downloads(WebKitWebView* view);
// download_question.cpp: "<host> wants to download several files" in the
// window's `content`, above its download bars; `answer` gets Allow (true),
// Deny (false) or nothing when the question goes unanswered. One question
// per site and window.
void ask_several_downloads(Backend& backend, GtkWidget* content, const std::string& site, const std::string& host,
                           std::function<void(std::optional<bool>)> answer);
// download_close.cpp: closing a window whose downloads still run asks
// first; true when it asked (the close waits for the answer).
bool ask_before_closing_downloads(GtkWidget* window, WebKitWebView* view);
// permission_question.cpp: the person is asked before a page gets
// notifications, location, camera, microphone, screen or clipboard.
void ask_permissions(Backend& backend, WebKitWebView* view);
// Whether the person allowed notifications for the site of the document the
// view shows (`committed_site`).
bool may_notify(WebKitWebView* view);
// requesting_site.cpp: the site of the document a view's requests come from,
// none while a navigation is pending or for an opaque origin; and the site of
// the document it last committed, none for an opaque origin.
void track_requesting_site(WebKitWebView* view);
std::optional<DocumentSite> requesting_site(WebKitWebView* view);
std::optional<DocumentSite> committed_site(WebKitWebView* view);
// Each new web process starts knowing the run's notification answers, so a
// page reading Notification.permission sees them before it asks.
void share_notification_answers(WebKitWebContext* context);
// notifications.cpp: page notifications go to the desktop's notification
// service; a click on one brings its window to the front.
void show_notifications(Backend& backend, WebKitWebView* view);
// web_platform.cpp: media may play with sound without a gesture; WebRTC
// and media streams are on.
void enable_web_platform(WebKitSettings* settings);
ObjectPtr<WebKitWebsitePolicies> media_policies();
// languages.cpp: pages are told the locale's languages with their fallbacks.
void set_preferred_languages(WebKitWebContext* context);
// color_scheme.cpp: with no window setting `theme`, pages' colour scheme
// follows the desktop's (the settings portal), at start and when it changes.
void follow_desktop_color_scheme(Backend& backend);
// fullscreen.cpp: while the page holds a fullscreen element the bars around
// its view give way (`follow_fullscreen`); the bars show through `show_bar`,
// which keeps one hidden until the page leaves fullscreen; `make_room_for`
// ends the page's fullscreen before a bar that must be seen.
void follow_fullscreen(Window& window);
void show_bar(GtkWidget* content, GtkWidget* bar);
void make_room_for(WebKitWebView* view, ShellBar bar);
// scheme.cpp: answers app-local requests from the asset table.
void register_app_scheme(Backend& backend, WebKitWebContext* context);

}  // namespace vireo::gtk
