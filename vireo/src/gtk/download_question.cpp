// The question asked before a page that started a download by itself
// starts more: "<host> wants to download several files", Deny (the
// default) and Allow, just above the window's download bars. The host
// is shown as plain text.
#include "backend.hpp"

namespace vireo::gtk {
namespace {

enum Response { kDeny = 1, kAllow = 2 };

// Owned by its bar; a question that goes unanswered (the window closed)
// says so once.
struct Question {
    Backend* backend = nullptr;
    std::string site;
    std::function<void(std::optional<bool>)> answer;

    void give(std::optional<bool> allow) {
        if (!answer) return;
        auto fn = std::move(answer);
        answer = nullptr;
        backend->guard([&] { fn(allow); });
    }
    ~Question() { give(std::nullopt); }
};

void on_response(GtkInfoBar* bar, gint response, gpointer data) {
    auto* question = static_cast<Question*>(data);
    if (response == kAllow || response == kDeny) question->give(response == kAllow);
    else question->give(std::nullopt);
    // Removed once the button's press has been handled: destroying a button
    // in its own release handler leaves GTK's pointer grab behind.
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer widget) -> gboolean {
            gtk_widget_destroy(GTK_WIDGET(widget));
            return G_SOURCE_REMOVE;
        },
        g_object_ref(bar), g_object_unref);
}

}  // namespace

void ask_several_downloads(Backend& backend, GtkWidget* content, const std::string& site, const std::string& host,
                           std::function<void(std::optional<bool>)> answer) {
    // One question per site: its answer settles every download held for it.
    GList* children = gtk_container_get_children(GTK_CONTAINER(content));
    bool shown = false;
    for (GList* it = children; it != nullptr && !shown; it = it->next) {
        auto* q = static_cast<Question*>(g_object_get_data(G_OBJECT(it->data), "vireo-download-question"));
        shown = q != nullptr && q->site == site && q->answer;
    }
    g_list_free(children);
    if (shown) return;

    GtkWidget* widget = gtk_info_bar_new();
    gtk_widget_set_name(widget, "vireo-download-question");
    GtkInfoBar* bar = GTK_INFO_BAR(widget);
    gtk_info_bar_set_message_type(bar, GTK_MESSAGE_QUESTION);
    auto* question = new Question{&backend, site, std::move(answer)};
    g_object_set_data_full(G_OBJECT(widget), "vireo-download-question", question,
                           [](gpointer p) { delete static_cast<Question*>(p); });
    GtkWidget* label = gtk_label_new((host + " wants to download several files").c_str());  // text, never markup
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_box_pack_start(GTK_BOX(gtk_info_bar_get_content_area(bar)), label, TRUE, TRUE, 0);
    GtkWidget* deny = gtk_info_bar_add_button(bar, "Deny", kDeny);
    gtk_info_bar_add_button(bar, "Allow", kAllow);
    g_signal_connect(bar, "response", G_CALLBACK(on_response), question);
    // Packed at the end after the bars' area: just above it, never scrolled away.
    gtk_box_pack_end(GTK_BOX(content), widget, FALSE, FALSE, 0);
    // Only once the bar is in the window: the default response is set on
    // the window's default widget.
    gtk_info_bar_set_default_response(bar, kDeny);
    gtk_widget_show_all(widget);
    gtk_widget_grab_focus(deny);
}

}  // namespace vireo::gtk
