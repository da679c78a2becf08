// Keeps the keyboard in the page's document: the view takes the focus when
// its window opens and again when a new document replaces the one that had
// it, and the view is exposed as the document frame named by the page's
// title, so a screen reader says what loaded. A question or bar that holds
// the focus keeps it.
#include "backend.hpp"

namespace vireo::gtk {
namespace {

// Whether the keyboard is on the view or on nothing in its window (a
// widget that went away, such as an answered question, leaves nothing).
bool page_may_take_focus(const Window& w) {
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(w.window));
    return focus == nullptr || focus == GTK_WIDGET(w.view);
}

// The engine's own tree (in the web process) reports no focus for a
// document in which nothing is focused; the view's accessible, which is
// what gets the focus then, carries the document's title instead.
//   https://docs.gtk.org/atk/method.Object.set_name.html
void name_after_title(WebKitWebView* view) {
    AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(view));
    if (accessible == nullptr) return;
    const char* title = webkit_web_view_get_title(view);
    const char* uri = webkit_web_view_get_uri(view);
    atk_object_set_name(accessible, title != nullptr && *title != '\0' ? title : uri != nullptr ? uri : "");
}

// What is left to say of the current document.
constexpr char kPending[] = "vireo-new-document";
enum Pending { kNothing = 0, kCommitted = 1, kUntitled = 2 };  // kUntitled: said without the title that may follow

bool has_title(WebKitWebView* view) {
    const char* title = webkit_web_view_get_title(view);
    return title != nullptr && *title != '\0';
}

// The focus event that says the new document's name reaches a screen
// reader; only when the keyboard is on the page (or on nothing).
void announce_document(WebKitWebView* view, const Window& w) {
    name_after_title(view);
    g_object_set_data(G_OBJECT(view), kPending, GINT_TO_POINTER(has_title(view) ? kNothing : kUntitled));
    if (!page_may_take_focus(w)) return;
    if (!gtk_widget_has_focus(GTK_WIDGET(view))) return gtk_widget_grab_focus(GTK_WIDGET(view));
    // Already focused: the focus event is told again without moving the
    // keyboard, so the page sees no blur and focus of its window.
    if (AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(view)))
        atk_object_notify_state_change(accessible, ATK_STATE_FOCUSED, TRUE);
}

Pending pending(WebKitWebView* view) {
    return static_cast<Pending>(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(view), kPending)));
}

// The title may come before the load finishes or after it.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer window) {
    // A failed load commits nothing: the document shown stays.
    if (event == WEBKIT_LOAD_COMMITTED) g_object_set_data(G_OBJECT(view), kPending, GINT_TO_POINTER(kCommitted));
    else if (event == WEBKIT_LOAD_FINISHED && pending(view) == kCommitted)
        announce_document(view, *static_cast<Window*>(window));
}

void on_title(WebKitWebView* view, GParamSpec*, gpointer window) {
    name_after_title(view);
    if (has_title(view) && pending(view) != kNothing) announce_document(view, *static_cast<Window*>(window));
}

}  // namespace

void keep_focus_in_page(Window& window) {
    if (AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(window.view)))
        atk_object_set_role(accessible, ATK_ROLE_DOCUMENT_FRAME);
    name_after_title(window.view);
    g_signal_connect(window.view, "notify::title", G_CALLBACK(on_title), &window);
    gtk_widget_grab_focus(GTK_WIDGET(window.view));
    g_signal_connect(window.view, "load-changed", G_CALLBACK(on_load_changed), &window);
}

}  // namespace vireo::gtk
