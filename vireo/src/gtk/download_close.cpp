// Closing a window while its downloads run asks first, "A download is in
// progress", with Keep waiting (the default; Escape too) and Cancel
// download, which cancels them and closes the window. It comes before the
// page's own unsaved-work question (close_guard.cpp).
#include "backend.hpp"

namespace vireo::gtk {
namespace {

constexpr char kQuestion[] = "vireo-download-close-question";

void on_answer(GtkDialog* dialog, gint response, gpointer view) {
    GtkWidget* window = GTK_WIDGET(gtk_window_get_transient_for(GTK_WINDOW(dialog)));
    g_object_set_data(G_OBJECT(window), kQuestion, nullptr);
    gtk_widget_destroy(GTK_WIDGET(dialog));
    if (response != GTK_RESPONSE_ACCEPT) return;  // Keep waiting, Escape, the dialog's close button
    cancel_downloads(WEBKIT_WEB_VIEW(view));
    // The close goes on from the start: listeners, then the page's question.
    gtk_window_close(GTK_WINDOW(window));
}

}  // namespace

bool ask_before_closing_downloads(GtkWidget* window, WebKitWebView* view) {
    if (auto* shown = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(window), kQuestion))) {
        gtk_window_present(GTK_WINDOW(shown));
        return true;
    }
    const size_t running = running_downloads(view);
    if (running == 0) return false;
    GtkWidget* question = gtk_message_dialog_new(
        GTK_WINDOW(window), static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
        running == 1 ? "A download is in progress" : "Downloads are in progress");
    gtk_message_dialog_format_secondary_text(
        GTK_MESSAGE_DIALOG(question), "%s",
        running == 1 ? "Closing the window cancels it." : "Closing the window cancels them.");
    gtk_widget_set_name(question, "vireo-download-close-question");
    gtk_window_set_title(GTK_WINDOW(question), gtk_window_get_title(GTK_WINDOW(window)));
    gtk_dialog_add_buttons(GTK_DIALOG(question), "Cancel _download", GTK_RESPONSE_ACCEPT, "_Keep waiting",
                           GTK_RESPONSE_CANCEL, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(question), GTK_RESPONSE_CANCEL);
    g_object_set_data(G_OBJECT(window), kQuestion, question);
    g_signal_connect(question, "response", G_CALLBACK(on_answer), view);
    gtk_widget_show_all(question);
    return true;
}

}  // namespace vireo::gtk
