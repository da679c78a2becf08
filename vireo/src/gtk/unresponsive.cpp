// A page that stops responding is not thrown away: while its web process
// reports itself unresponsive (a page computing, or stuck), the rule
// (core/browser/recovery.hpp, UnresponsiveRule) decides when to ask, and the
// window asks "The page is not responding" with Wait and Reload (Escape
// waits). Time spent while a question or dialog is open for the view does not
// count: a page waiting on the person (a clipboard question blocks its web
// process) is not hung. The question goes by itself when the page answers.
//   https://webkitgtk.org/reference/webkit2gtk/stable/property.WebView.is-web-process-responsive.html
#include "backend.hpp"
#include "core/browser/recovery.hpp"

namespace vireo::gtk {
namespace {

constexpr char kData[] = "vireo-unresponsive";
constexpr char kQuestionName[] = "vireo-unresponsive-question";
// The permission question's bar (permission_question.cpp).
constexpr char kPermissionQuestionName[] = "vireo-permission-question";

// Per view; owned by the view and gone with it.
struct Hang {
    WebKitWebView* view = nullptr;
    UnresponsiveRule rule;
    guint timer = 0;                // reports the hang while it lasts
    GtkWidget* question = nullptr;  // while it shows (a weak pointer: it may go with its window first)

    void drop_question() {
        if (question == nullptr) return;
        GtkWidget* q = question;
        g_object_remove_weak_pointer(G_OBJECT(q), reinterpret_cast<gpointer*>(&question));
        question = nullptr;
        gtk_widget_destroy(q);
    }

    ~Hang() {
        if (timer != 0) g_source_remove(timer);
        drop_question();
    }
};

Hang& hang_of(WebKitWebView* view) { return *static_cast<Hang*>(g_object_get_data(G_OBJECT(view), kData)); }

bool has_permission_question(GtkWidget* widget) {
    if (!gtk_widget_get_visible(widget)) return false;
    if (g_strcmp0(gtk_widget_get_name(widget), kPermissionQuestionName) == 0) return true;
    if (!GTK_IS_CONTAINER(widget)) return false;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    bool found = false;
    for (GList* it = children; it != nullptr && !found; it = it->next)
        found = has_permission_question(GTK_WIDGET(it->data));
    g_list_free(children);
    return found;
}

// A question or dialog of the shell open for the view's window: a modal
// dialog holding the grab (print, "Leave page?", a file chooser) or a
// permission question in the window. The engine's own script dialogs stop
// its unresponsiveness timer by themselves.
bool dialog_open(const Hang& h) {
    GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(h.view));
    if (!GTK_IS_WINDOW(window)) return false;
    GtkWidget* grab = gtk_window_group_get_current_grab(gtk_window_get_group(GTK_WINDOW(window)));
    if (grab != nullptr) {
        GtkWidget* top = gtk_widget_get_toplevel(grab);
        if (top != window && top != h.question) return true;
    }
    return has_permission_question(window);
}

void on_answer(GtkDialog*, gint response, gpointer data) {
    Hang& h = *static_cast<Hang*>(data);
    h.drop_question();
    if (response != GTK_RESPONSE_ACCEPT) return h.rule.waited(UnresponsiveRule::Clock::now());
    // The person's choice: the hung process is ended, the page loaded anew.
    h.rule.responsive();
    webkit_web_view_terminate_web_process(h.view);
    webkit_web_view_reload(h.view);
}

void ask(Hang& h) {
    GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(h.view));
    if (!GTK_IS_WINDOW(window)) return h.rule.waited(UnresponsiveRule::Clock::now());
    GtkWidget* question = gtk_message_dialog_new(
        GTK_WINDOW(window), static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "The page is not responding");
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(question),
                                             "You can wait for it, or reload it and lose what it has not saved.");
    gtk_widget_set_name(question, kQuestionName);
    gtk_window_set_title(GTK_WINDOW(question), gtk_window_get_title(GTK_WINDOW(window)));
    // Escape (and closing the question) waits; Wait is the default.
    gtk_dialog_add_buttons(GTK_DIALOG(question), "_Wait", GTK_RESPONSE_CANCEL, "_Reload", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(question), GTK_RESPONSE_CANCEL);
    g_signal_connect(question, "response", G_CALLBACK(on_answer), &h);
    h.question = question;
    g_object_add_weak_pointer(G_OBJECT(question), reinterpret_cast<gpointer*>(&h.question));
    gtk_widget_show_all(question);
}

// One report of the hang, every two seconds while it lasts.
gboolean report(gpointer data) {
    Hang& h = *static_cast<Hang*>(data);
    if (webkit_web_view_get_is_web_process_responsive(h.view)) {
        h.timer = 0;
        return G_SOURCE_REMOVE;
    }
    if (h.rule.report(UnresponsiveRule::Clock::now(), dialog_open(h))) ask(h);
    return G_SOURCE_CONTINUE;
}

void on_responsive_changed(WebKitWebView* view, GParamSpec*, gpointer) {
    Hang& h = hang_of(view);
    if (webkit_web_view_get_is_web_process_responsive(view)) {
        // Answering again: nothing to ask.
        h.rule.responsive();
        h.drop_question();
        return;
    }
    if (h.timer != 0) return;
    report(&h);
    h.timer = g_timeout_add_seconds(2, report, &h);
}

}  // namespace

void ask_when_unresponsive(WebKitWebView* view) {
    auto* hang = new Hang;
    hang->view = view;
    g_object_set_data_full(G_OBJECT(view), kData, hang, [](gpointer p) { delete static_cast<Hang*>(p); });
    g_signal_connect(view, "notify::is-web-process-responsive", G_CALLBACK(on_responsive_changed), nullptr);
}

}  // namespace vireo::gtk
