// The GTK backend as a WindowSystem: what GDK and the window manager report
// about the shell's windows, views and monitors, in physical pixels.
#include <gdk/gdkx.h>

#include "backend.hpp"

namespace vireo::gtk {
namespace {

// GDK 3 counts in application pixels, so each field is multiplied by the integer scale factor: x
// 100 and width 800 at scale 2 become 200 and 1600. Widening to 64 bits before multiplying keeps
// the product from overflowing an int.
PixelRect scaled(const GdkRectangle& r, int scale) {
    return PixelRect{int64_t{r.x} * scale, int64_t{r.y} * scale, int64_t{r.width} * scale, int64_t{r.height} * scale};
}

bool prefers_dark() {
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    return dark;
}

}  // namespace

// Can be called before the window is realized: what GTK itself knows is filled in first, and what
// needs the GdkWindow follows only if there is one.
WindowFacts Window::facts() const {
    GtkWindow* gtk = GTK_WINDOW(window);
    GdkWindow* gdk = gtk_widget_get_window(window);
    const int scale = gtk_widget_get_scale_factor(window);
    WindowFacts f;
    // GTK returns null for a window that was never given a title; that is reported as an empty
    // one.
    f.title = gtk_window_get_title(gtk) ? gtk_window_get_title(gtk) : "";
    f.scale = scale;
    f.visible = gtk_widget_get_visible(window);
    f.focused = gtk_window_is_active(gtk);
    f.decorated = gtk_window_get_decorated(gtk);
    f.resizable = gtk_window_get_resizable(gtk);
    f.closable = gtk_window_get_deletable(gtk);
    f.enabled = gtk_widget_get_sensitive(window);
    // GTK 3 has no per-window switch for these two: the description's.
    f.maximizable = f.resizable && config->maximizable;
    f.minimizable = config->minimizable;
    f.dark = prefers_dark();
    // Without a GdkWindow the state flags and both rectangles keep the values a fresh WindowFacts
    // has.
    if (gdk != nullptr) {
        const GdkWindowState state = gdk_window_get_state(gdk);
        f.maximized = (state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
        f.minimized = (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
        f.fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
        f.always_on_top = (state & GDK_WINDOW_STATE_ABOVE) != 0;
        // The zero position is a placeholder: the next call overwrites it with the content area's
        // origin on the root window.
        GdkRectangle inner{0, 0, gdk_window_get_width(gdk), gdk_window_get_height(gdk)};
        gdk_window_get_origin(gdk, &inner.x, &inner.y);
        f.inner = scaled(inner, scale);
        // The frame extents include the title bar and borders the window manager adds, so the
        // outer rectangle can start above and left of the inner one.
        GdkRectangle frame{};
        gdk_window_get_frame_extents(gdk, &frame);
        f.outer = scaled(frame, scale);
    }
    return f;
}

// The primary monitor comes first and the others keep GDK's order, so with B primary, A, B, C is
// returned as B, A, C.
std::vector<MonitorFacts> Backend::monitors() const {
    std::vector<MonitorFacts> out;
    GdkDisplay* display = gdk_display_get_default();
    // Null when no monitor is marked primary; no comparison below then matches and the order is
    // GDK's own.
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    const int n = gdk_display_get_n_monitors(display);
    for (int i = 0; i < n; ++i) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, i);
        const int scale = gdk_monitor_get_scale_factor(monitor);
        GdkRectangle bounds{}, work{};
        gdk_monitor_get_geometry(monitor, &bounds);
        gdk_monitor_get_workarea(monitor, &work);
        const char* model = gdk_monitor_get_model(monitor);
        MonitorFacts m{model ? model : "monitor " + std::to_string(i), scaled(bounds, scale), scaled(work, scale),
                       static_cast<double>(scale)};
        if (monitor == primary) out.insert(out.begin(), std::move(m));
        else out.push_back(std::move(m));
    }
    return out;
}

// Gives no position when the display has no default seat or the seat has no pointer.
std::optional<std::pair<int64_t, int64_t>> Backend::cursor_position() const {
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer == nullptr) return std::nullopt;
    GdkScreen* screen = nullptr;
    int x = 0, y = 0;
    gdk_device_get_position(pointer, &screen, &x, &y);
    // The scale is that of the monitor under the pointer, not of a window: 500, 300 on a monitor
    // of scale 2 becomes 1000, 600.
    const int scale = screen ? gdk_monitor_get_scale_factor(
                                   gdk_display_get_monitor_at_point(gdk_display_get_default(), x, y))
                             : 1;
    return std::make_pair(int64_t{x} * scale, int64_t{y} * scale);
}

Result<void> Window::toggle_maximize() {
    // GTK only sends the request, and its maximized state changes when the window system reports
    // back. The empty result therefore doesn't mean the window has already changed.
    if (gtk_window_is_maximized(GTK_WINDOW(window))) gtk_window_unmaximize(GTK_WINDOW(window));
    else gtk_window_maximize(GTK_WINDOW(window));
    return {};
}

void present_window(GtkWidget* window, std::string_view token) {
    gtk_window_deiconify(GTK_WINDOW(window));
    // The launcher's token, handed over by the later start: a Wayland
    // compositor raises a window only for an activation token it gave out
    // (xdg-activation; without one GTK asks for a token of its own, which is
    // refused when no input came first); on X11 it is the startup id.
    if (!token.empty()) gtk_window_set_startup_id(GTK_WINDOW(window), std::string(token).c_str());
    // A request from another process carries no user time: the X server's
    // current time keeps the window manager's focus-stealing rule from
    // refusing the activation.
    GdkWindow* gdk = gtk_widget_get_window(window);
    const guint32 time = gdk && GDK_IS_X11_WINDOW(gdk) ? gdk_x11_get_server_time(gdk) : GDK_CURRENT_TIME;
    gtk_window_present_with_time(GTK_WINDOW(window), time);
}

void Window::present(std::string_view token) { present_window(window, token); }

// The position is relative to the enclosing window's content, not to the screen as in facts().
PixelRect Window::webview_bounds() const {
    GtkAllocation a{};
    gtk_widget_get_allocation(GTK_WIDGET(view), &a);
    return scaled(a, gtk_widget_get_scale_factor(window));
}

Result<void> Window::toggle_devtools() {
    WebKitWebInspector* inspector = webkit_web_view_get_inspector(view);
    // The inspector has a view of its own only while it is loaded, so null here means it is
    // closed.
    if (webkit_web_inspector_get_web_view(inspector) != nullptr) webkit_web_inspector_close(inspector);
    else webkit_web_inspector_show(inspector);
    return {};
}

}  // namespace vireo::gtk
