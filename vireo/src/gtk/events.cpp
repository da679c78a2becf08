// The shell's own window events on GTK: what the window manager and the
// user do to a window, emitted to the window's label on the event bus.
// Sizes and positions are physical pixels (logical times the scale factor).
#include <string>

#include "backend.hpp"

namespace vireo::gtk {
namespace {

// Per window; owned by the window and gone with it.
struct WindowEvents {
    Backend* backend = nullptr;
    std::string label;
    int x = -1, y = -1, width = -1, height = -1;
};

WindowEvents& events_of(GtkWidget* window) {
    return *static_cast<WindowEvents*>(g_object_get_data(G_OBJECT(window), "vireo-events"));
}

void emit(WindowEvents& w, const char* name, const Json& payload) {
    w.backend->guard([&] { w.backend->events().emit_to(w.label, name, payload); });
}

gboolean on_configure(GtkWidget* window, GdkEventConfigure* event, gpointer) {
    WindowEvents& w = events_of(window);
    const int scale = gtk_widget_get_scale_factor(window);
    if (event->width != w.width || event->height != w.height) {
        w.width = event->width;
        w.height = event->height;
        emit(w, "vireo://resize", Json{{"width", w.width * scale}, {"height", w.height * scale}});
    }
    if (event->x != w.x || event->y != w.y) {
        w.x = event->x;
        w.y = event->y;
        emit(w, "vireo://move", Json{{"x", w.x * scale}, {"y", w.y * scale}});
    }
    return FALSE;
}

gboolean on_focus(GtkWidget* window, GdkEventFocus* event, gpointer) {
    emit(events_of(window), event->in ? "vireo://focus" : "vireo://blur", nullptr);
    return FALSE;
}

// A native listener may keep the window open.
gboolean on_delete(GtkWidget* window, GdkEvent*, gpointer) {
    WindowEvents& w = events_of(window);
    bool keep = false;
    w.backend->guard([&] { keep = w.backend->events().emit_to(w.label, "vireo://close-requested", nullptr); });
    return keep ? TRUE : FALSE;
}

void on_scale(GtkWidget* window, GParamSpec*, gpointer) {
    WindowEvents& w = events_of(window);
    const int scale = gtk_widget_get_scale_factor(window);
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(window), &width, &height);
    emit(w, "vireo://scale-change", Json{{"scaleFactor", scale}, {"width", width * scale}, {"height", height * scale}});
}

void on_theme(GtkSettings* settings, GParamSpec*, gpointer window) {
    gboolean dark = FALSE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
    emit(events_of(GTK_WIDGET(window)), "vireo://theme-changed", dark ? "dark" : "light");
}

}  // namespace

void emit_window_events(Backend& backend, GtkWidget* window, std::string_view label) {
    auto* w = new WindowEvents{&backend, std::string(label)};
    g_object_set_data_full(G_OBJECT(window), "vireo-events", w,
                           [](gpointer p) { delete static_cast<WindowEvents*>(p); });
    g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), nullptr);
    g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus), nullptr);
    g_signal_connect(window, "focus-out-event", G_CALLBACK(on_focus), nullptr);
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), nullptr);
    g_signal_connect(window, "notify::scale-factor", G_CALLBACK(on_scale), nullptr);
    // Disconnected when the window goes.
    g_signal_connect_object(gtk_settings_get_default(), "notify::gtk-application-prefer-dark-theme",
                            G_CALLBACK(on_theme), window, G_CONNECT_DEFAULT);
}

}  // namespace vireo::gtk
