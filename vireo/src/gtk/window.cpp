// A GTK toplevel from a window description. Keys GTK cannot express
// (macOS-only keys, shadow, content protection, minimize/maximize buttons)
// stay in the record and are listed in docs/ARCHITECTURE.md.
#include "backend.hpp"

namespace vireo::gtk {
namespace {

void set_icon(GtkWindow* window, const Icon& icon) {
    if (!icon.valid()) return;
    // The pixels stay in the executable's constant data; the pixbuf borrows them.
    auto pixbuf = adopt(gdk_pixbuf_new_from_data(const_cast<guchar*>(icon.rgba.data()), GDK_COLORSPACE_RGB, TRUE, 8,
                                                 static_cast<int>(icon.width), static_cast<int>(icon.height),
                                                 static_cast<int>(icon.width * 4), nullptr, nullptr));
    gtk_window_set_icon(window, pixbuf.get());
}

void set_size_limits(GtkWindow* window, const WindowConfig& c) {
    GdkGeometry geometry{};
    int hints = 0;
    if (c.min_width || c.min_height) {
        geometry.min_width = static_cast<int>(c.min_width.value_or(0));
        geometry.min_height = static_cast<int>(c.min_height.value_or(0));
        hints |= GDK_HINT_MIN_SIZE;
    }
    if (c.max_width || c.max_height) {
        geometry.max_width = static_cast<int>(c.max_width.value_or(G_MAXSHORT));
        geometry.max_height = static_cast<int>(c.max_height.value_or(G_MAXSHORT));
        hints |= GDK_HINT_MAX_SIZE;
    }
    if (hints != 0) gtk_window_set_geometry_hints(window, nullptr, &geometry, static_cast<GdkWindowHints>(hints));
}

}  // namespace

GtkWidget* create_window(const WindowConfig& c, const std::optional<Icon>& icon) {
    GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(widget);
    gtk_window_set_title(window, c.title.c_str());
    // GTK sizes are logical pixels already; the default size is also the
    // size the window returns to when it leaves the maximized state.
    gtk_window_set_default_size(window, static_cast<int>(c.width), static_cast<int>(c.height));
    gtk_window_set_resizable(window, c.resizable);
    set_size_limits(window, c);
    gtk_window_set_decorated(window, c.decorations);
    gtk_window_set_deletable(window, c.closable);
    gtk_window_set_keep_above(window, c.always_on_top);
    gtk_window_set_keep_below(window, c.always_on_bottom);
    gtk_window_set_skip_taskbar_hint(window, c.skip_taskbar);
    gtk_window_set_skip_pager_hint(window, c.skip_taskbar);
    gtk_window_set_focus_on_map(window, c.focus);
    gtk_window_set_accept_focus(window, c.focusable);
    if (c.visible_on_all_workspaces) gtk_window_stick(window);
    if (c.center) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    if (c.x && c.y) gtk_window_move(window, static_cast<int>(*c.x), static_cast<int>(*c.y));
    if (c.maximized) gtk_window_maximize(window);
    if (c.fullscreen) gtk_window_fullscreen(window);
    if (c.theme) {
        // GTK 3 has one dark preference per process.
        g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                     *c.theme == Theme::Dark ? TRUE : FALSE, nullptr);
    }
    if (c.transparent) {
        GdkScreen* screen = gtk_widget_get_screen(widget);
        if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(widget, visual);
        gtk_widget_set_app_paintable(widget, TRUE);
    }
    if (icon) set_icon(window, *icon);
    return widget;
}

}  // namespace vireo::gtk
