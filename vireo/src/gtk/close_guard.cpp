// Closing a window gives the page its `beforeunload` first. The order: the
// close-requested listeners (events.cpp) may keep the window; if none does,
// running downloads are asked about (download_close.cpp); then the page is
// asked (webkit_web_view_try_close), and when it wants to keep
// the person's work, they are asked "Leave page?". The window closes through
// the normal path (destroy) only when the engine then reports that the page
// agreed ("close"). The engine's own question is drawn inside the view; a
// dialog of the window's own is what a person expects from a browser. A close
// asked for while a modal dialog is open (kept_close.cpp) is kept and asked
// again once the dialog's grab is gone.
#include "backend.hpp"

namespace vireo::gtk {
namespace {

constexpr char kData[] = "vireo-close-guard";

// Per window; owned by the window and gone with it.
struct CloseGuard {
    WebKitWebView* view = nullptr;
    bool closing = false;           // a close was asked for and the page has not refused it
    GtkWidget* question = nullptr;  // the "Leave page?" dialog while it shows
    bool kept = false;              // a close asked for under a dialog, carried out after it
};

CloseGuard& guard_of(gpointer window) { return *static_cast<CloseGuard*>(g_object_get_data(G_OBJECT(window), kData)); }

// The dialog is gone (the window is no longer shadowed by a grab): the kept
// close is asked for again, through the usual path, once GTK is done with it.
void on_grab_notify(GtkWidget* window, gboolean unshadowed, gpointer) {
    CloseGuard& g = guard_of(window);
    if (!unshadowed || !g.kept) return;
    g.kept = false;
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer w) {
            if (!gtk_widget_in_destruction(GTK_WIDGET(w))) gtk_window_close(GTK_WINDOW(w));
            return G_SOURCE_REMOVE;
        },
        g_object_ref(window), g_object_unref);
}

// Runs after the close-requested listeners have let the close go on.
gboolean on_delete(GtkWidget* window, GdkEvent*, gpointer) {
    CloseGuard& g = guard_of(window);
    if (g.question != nullptr) {
        gtk_window_present(GTK_WINDOW(g.question));
        return TRUE;
    }
    if (ask_before_closing_downloads(window, g.view)) return TRUE;
    g.closing = true;
    webkit_web_view_try_close(g.view);
    return TRUE;
}

// The page agreed to close. A page's own window.close() is not a close the
// person asked for: it closes nothing.
void on_view_close(WebKitWebView*, gpointer window) {
    if (guard_of(window).closing) gtk_widget_destroy(GTK_WIDGET(window));
}

void on_answer(GtkDialog* dialog, gint response, gpointer data) {
    auto* script_dialog = static_cast<WebKitScriptDialog*>(data);
    CloseGuard& g = guard_of(gtk_window_get_transient_for(GTK_WINDOW(dialog)));
    const bool leave = response == GTK_RESPONSE_ACCEPT;
    g.question = nullptr;
    if (!leave) g.closing = false;
    webkit_script_dialog_confirm_set_confirmed(script_dialog, leave);
    // Answers the engine (below) as the dialog goes.
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

// The page's "leave page?" question, on closing and on navigating away alike.
gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer window) {
    if (webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) return FALSE;
    CloseGuard& g = guard_of(window);
    GtkWidget* question = gtk_message_dialog_new(
        GTK_WINDOW(window), static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "Leave page?");
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(question), "Changes you made may not be saved.");
    gtk_window_set_title(GTK_WINDOW(question), gtk_window_get_title(GTK_WINDOW(window)));
    gtk_dialog_add_buttons(GTK_DIALOG(question), "_Stay", GTK_RESPONSE_CANCEL, "_Leave", GTK_RESPONSE_ACCEPT, nullptr);
    // Enter leaves, as in browsers; Escape stays.
    gtk_dialog_set_default_response(GTK_DIALOG(question), GTK_RESPONSE_ACCEPT);
    // The engine waits for the answer until the dialog is closed; a question
    // that goes with its window answers "stay".
    g_object_set_data_full(G_OBJECT(question), "vireo-script-dialog", webkit_script_dialog_ref(dialog), [](gpointer p) {
        webkit_script_dialog_close(static_cast<WebKitScriptDialog*>(p));
        webkit_script_dialog_unref(static_cast<WebKitScriptDialog*>(p));
    });
    g_signal_connect(question, "response", G_CALLBACK(on_answer), dialog);
    g.question = question;
    gtk_widget_show_all(question);
    return TRUE;
}

}  // namespace

void keep_close(GtkWidget* window) {
    auto* g = static_cast<CloseGuard*>(g_object_get_data(G_OBJECT(window), kData));
    // The "Leave page?" of a close already answers this one.
    if (g == nullptr || (g->question != nullptr && g->closing)) return;
    g->kept = true;
}

bool close_pending(GtkWidget* window) {
    auto* g = static_cast<CloseGuard*>(g_object_get_data(G_OBJECT(window), kData));
    return g != nullptr && (g->kept || g->closing);
}

void guard_close(Window& window) {
    g_object_set_data_full(G_OBJECT(window.window), kData, new CloseGuard{window.view},
                           [](gpointer p) { delete static_cast<CloseGuard*>(p); });
    // Connected after emit_window_events, so the close-requested listeners come first.
    g_signal_connect(window.window, "delete-event", G_CALLBACK(on_delete), nullptr);
    g_signal_connect(window.view, "close", G_CALLBACK(on_view_close), window.window);
    g_signal_connect(window.view, "script-dialog", G_CALLBACK(on_script_dialog), window.window);
    g_signal_connect(window.window, "grab-notify", G_CALLBACK(on_grab_notify), nullptr);
    watch_closes_under_dialogs();
}

}  // namespace vireo::gtk
