// Closes asked for while a modal dialog is open. GTK hands a window's delete
// event (the close button, Alt+F4, the window manager) only to the window
// that holds the grab, so while a modal dialog of the window is up (print,
// "Leave page?") the close is dropped. Every event passes through here first:
// such a close is handed to the close guard (keep_close), which carries it
// out once the dialog is gone.
//   https://docs.gtk.org/gdk3/func.event_handler_set.html
#include "backend.hpp"

namespace vireo::gtk {
namespace {

// The window a delete event is for, when a grab of another window (its
// dialog) will make GTK drop it.
GtkWidget* shadowed_window(const GdkEvent* event) {
    if (event->type != GDK_DELETE || event->any.window == nullptr) return nullptr;
    gpointer data = nullptr;
    gdk_window_get_user_data(event->any.window, &data);
    if (data == nullptr || !GTK_IS_WINDOW(data)) return nullptr;
    GtkWidget* window = GTK_WIDGET(data);
    GtkWidget* grab = gtk_window_group_get_current_grab(gtk_window_get_group(GTK_WINDOW(window)));
    if (grab == nullptr || gtk_widget_get_toplevel(grab) == window) return nullptr;
    return window;
}

void on_event(GdkEvent* event, gpointer) {
    if (GtkWidget* window = shadowed_window(event)) keep_close(window);
    gtk_main_do_event(event);
}

}  // namespace

void watch_closes_under_dialogs() {
    static bool watching = false;
    if (watching) return;
    watching = true;
    gdk_event_handler_set(on_event, nullptr, nullptr);
}

}  // namespace vireo::gtk
