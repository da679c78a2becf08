// The shell's bars while the page holds a fullscreen element: bars that give
// way (core/bars/fullscreen_bars.hpp) are hidden on the view's
// enter-fullscreen and shown again on leave-fullscreen, also those that
// arrived in between; a question ends the page's fullscreen before it shows.
//   https://webkitgtk.org/reference/webkit2gtk/stable/signal.WebView.enter-fullscreen.html
//   https://developer.mozilla.org/docs/Web/API/Document/exitFullscreen
#include "core/bars/fullscreen_bars.hpp"
#include "backend.hpp"

namespace vireo::gtk {
namespace {

constexpr char kFullscreen[] = "vireo-page-fullscreen";    // on content: the page is fullscreen
constexpr char kHidden[] = "vireo-hidden-for-fullscreen";  // on a bar: shown again on leaving

bool is_fullscreen(GtkWidget* content) { return g_object_get_data(G_OBJECT(content), kFullscreen) != nullptr; }

bool gives_way(GtkWidget* bar) {
    const auto kind = shell_bar_named(gtk_widget_get_name(bar));
    return kind && !shown_in_fullscreen(*kind);
}

void hide_for_fullscreen(GtkWidget* bar) {
    gtk_widget_hide(bar);
    g_object_set_data(G_OBJECT(bar), kHidden, GINT_TO_POINTER(1));
}

template <class Fn>
void each_child(GtkWidget* content, Fn&& fn) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(content));
    for (GList* c = children; c != nullptr; c = c->next) fn(GTK_WIDGET(c->data));
    g_list_free(children);
}

gboolean on_enter(WebKitWebView*, gpointer data) {
    auto* content = static_cast<GtkWidget*>(data);
    g_object_set_data(G_OBJECT(content), kFullscreen, GINT_TO_POINTER(1));
    each_child(content, [](GtkWidget* child) {
        if (gtk_widget_get_visible(child) && gives_way(child)) hide_for_fullscreen(child);
    });
    return FALSE;  // the engine makes the toplevel fullscreen
}

gboolean on_leave(WebKitWebView*, gpointer data) {
    auto* content = static_cast<GtkWidget*>(data);
    g_object_set_data(G_OBJECT(content), kFullscreen, nullptr);
    each_child(content, [](GtkWidget* child) {
        if (g_object_get_data(G_OBJECT(child), kHidden) == nullptr) return;
        g_object_set_data(G_OBJECT(child), kHidden, nullptr);
        gtk_widget_show(child);
    });
    return FALSE;
}

}  // namespace

void follow_fullscreen(Window& w) {
    g_signal_connect(w.view, "enter-fullscreen", G_CALLBACK(on_enter), w.content);
    g_signal_connect(w.view, "leave-fullscreen", G_CALLBACK(on_leave), w.content);
}

void show_bar(GtkWidget* content, GtkWidget* bar) {
    gtk_widget_show_all(bar);
    if (is_fullscreen(content) && gives_way(bar)) hide_for_fullscreen(bar);
}

void make_room_for(WebKitWebView* view, ShellBar bar) {
    GtkWidget* content = gtk_widget_get_parent(GTK_WIDGET(view));
    if (content == nullptr || !is_fullscreen(content) || !ends_fullscreen(bar)) return;
    // In a world of the shell's own, where no page script can replace the
    // method; the engine's leave-fullscreen then brings the other bars back.
    webkit_web_view_evaluate_javascript(view, "void document.exitFullscreen()", -1, "vireo-shell", nullptr, nullptr,
                                        nullptr, nullptr);
}

}  // namespace vireo::gtk
