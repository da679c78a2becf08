// Permission questions: when a page asks for notifications, location,
// camera, microphone, screen capture or the clipboard, a bar at the top of
// its window names the site and what it wants, with Deny (the default) and
// Allow. What the person chose is kept by the core's policy for the run, for
// the site of the document that asked (requesting_site.cpp); Escape, the
// close button, the window closing or the page going away deny this request
// only. A question is not shown while a mouse button is held (the page would
// move under a pending click), and its buttons take no clicks or keys for a
// moment after it is shown, so input meant for the page cannot answer it.
//   https://webkitgtk.org/reference/webkit2gtk/stable/signal.WebView.permission-request.html
#include <vector>

#include "core/bars/control_names.hpp"
#include "core/browser/site_permissions.hpp"
#include "accessible.hpp"
#include "backend.hpp"

namespace vireo::gtk {
namespace {

enum Response { kAllow = 1, kDeny = 2 };

// The run's answers, shared by every window.
SitePermissions& policy() {
    static SitePermissions answers;
    return answers;
}

std::vector<PermissionKind> kinds_of(WebKitPermissionRequest* request) {
    if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return {PermissionKind::Notifications};
    if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return {PermissionKind::Location};
    if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return {PermissionKind::Clipboard};
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
        if (webkit_user_media_permission_is_for_display_device(media)) return {PermissionKind::ScreenCapture};
        std::vector<PermissionKind> kinds;
        if (webkit_user_media_permission_is_for_video_device(media)) kinds.push_back(PermissionKind::Camera);
        if (webkit_user_media_permission_is_for_audio_device(media)) kinds.push_back(PermissionKind::Microphone);
        return kinds;
    }
    return {};
}

void settle(WebKitPermissionRequest* request, PermissionAnswer answer) {
    if (answer == PermissionAnswer::Allow) webkit_permission_request_allow(request);
    else webkit_permission_request_deny(request);
}

// One question on screen; owned by its bar. Requests of the same site and
// kinds that arrive while it is shown join it. Whatever is still unanswered
// when the bar goes (the window closed) is denied.
struct Question {
    Backend* backend = nullptr;
    GtkWidget* view = nullptr;  // beside the bar in the same box
    DocumentSite site;
    std::vector<PermissionKind> kinds;
    std::vector<ObjectPtr<WebKitPermissionRequest>> requests;
    GtkWidget* deny = nullptr;  // in the bar, which owns it
    guint show_source = 0;      // waits for the mouse buttons to be up
    guint enable_source = 0;    // ends the input delay
    int buttons_up = 0;         // checks in a row that found no button held

    void answer(PermissionAnswer answer) {
        policy().remember(site.key(), kinds, answer);
        for (auto& request : requests) settle(request.get(), answer);
        requests.clear();
    }
    ~Question() {
        if (show_source != 0) g_source_remove(show_source);
        if (enable_source != 0) g_source_remove(enable_source);
        answer(PermissionAnswer::Dismiss);
    }
};

void on_response(GtkInfoBar* bar, gint response, gpointer data) {
    auto* question = static_cast<Question*>(data);
    question->backend->guard([&] {
        question->answer(response == kAllow  ? PermissionAnswer::Allow
                         : response == kDeny ? PermissionAnswer::Deny
                                             : PermissionAnswer::Dismiss);
        // Keys go back to the page. The bar goes once this press has been
        // handled: a button destroyed inside its own release handler leaves
        // GTK's pointer grab to end on the next click, which the page would
        // then not get as a person's click.
        gtk_widget_grab_focus(question->view);
        gtk_widget_hide(GTK_WIDGET(bar));
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer widget) -> gboolean {
                gtk_widget_destroy(GTK_WIDGET(widget));
                return G_SOURCE_REMOVE;
            },
            g_object_ref(bar), g_object_unref);
    });
}

// The bar showing the same question in this window, if any.
Question* shown(GtkWidget* content, const DocumentSite& site, const std::vector<PermissionKind>& kinds) {
    Question* found = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(content));
    for (GList* it = children; it != nullptr; it = it->next) {
        auto* q = static_cast<Question*>(g_object_get_data(G_OBJECT(it->data), "vireo-question"));
        if (q != nullptr && q->site == site && q->kinds == kinds) found = q;
    }
    g_list_free(children);
    return found;
}

// Escape anywhere in the window dismisses its newest question: the page may
// take the keyboard focus back (it focuses what was clicked) after the
// question got it.
gboolean on_window_key(GtkWidget*, GdkEventKey* event, gpointer content) {
    if (event->keyval != GDK_KEY_Escape) return FALSE;
    GtkWidget* newest = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(content));
    for (GList* it = children; it != nullptr; it = it->next) {
        if (g_object_get_data(G_OBJECT(it->data), "vireo-question") == nullptr) continue;
        if (!gtk_widget_get_visible(GTK_WIDGET(it->data))) continue;  // answered, going
        newest = GTK_WIDGET(it->data);
        break;
    }
    g_list_free(children);
    if (newest == nullptr) return FALSE;
    gtk_info_bar_response(GTK_INFO_BAR(newest), GTK_RESPONSE_CANCEL);
    return TRUE;
}

// Whether a mouse button is held over `widget`'s window: a click is pending.
bool button_held(GtkWidget* widget) {
    GdkWindow* window = gtk_widget_get_window(widget);
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget));
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    if (window == nullptr || pointer == nullptr) return false;
    GdkModifierType mask{};
    gdk_window_get_device_position(window, pointer, nullptr, nullptr, &mask);
    return (mask & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK | GDK_BUTTON4_MASK | GDK_BUTTON5_MASK)) != 0;
}

// The buttons that answer. The close button only dismisses (GtkInfoBar keeps
// it outside the action area), which gives a page nothing.
constexpr int kResponses[] = {kAllow, kDeny};

// The input delay is over: the buttons take clicks and keys, and keys go to
// the question, so Enter denies.
gboolean enable_answers(gpointer data) {
    auto* bar = static_cast<GtkInfoBar*>(data);
    auto* question = static_cast<Question*>(g_object_get_data(G_OBJECT(bar), "vireo-question"));
    question->enable_source = 0;
    for (int response : kResponses) gtk_info_bar_set_response_sensitive(bar, response, TRUE);
    gtk_info_bar_set_default_response(bar, kDeny);
    gtk_widget_grab_focus(question->deny);
    return G_SOURCE_REMOVE;
}

// The bar's buttons take no input until the delay has passed from now.
void hold_answers(GtkInfoBar* bar, Question* question) {
    for (int response : kResponses) gtk_info_bar_set_response_sensitive(bar, response, FALSE);
    if (question->enable_source != 0) g_source_remove(question->enable_source);
    question->enable_source = g_timeout_add(static_cast<guint>(kQuestionInputDelay.count()), enable_answers, bar);
}

// Shows the bar, its buttons not yet answering. The questions already shown
// move down under it, so theirs wait again too: a click aimed at where one
// of their buttons lands must not answer it.
void reveal(GtkInfoBar* bar, Question* question) {
    GtkWidget* content = gtk_widget_get_parent(GTK_WIDGET(bar));
    GList* children = gtk_container_get_children(GTK_CONTAINER(content));
    for (GList* it = children; it != nullptr; it = it->next) {
        auto* other = static_cast<Question*>(g_object_get_data(G_OBJECT(it->data), "vireo-question"));
        if (other != nullptr && other != question && gtk_widget_get_visible(GTK_WIDGET(it->data)))
            hold_answers(GTK_INFO_BAR(it->data), other);
    }
    g_list_free(children);
    hold_answers(bar, question);
    gtk_widget_show_all(GTK_WIDGET(bar));
    announce(GTK_WIDGET(bar), permission_question(question->site, question->kinds));
}

// Shows the bar once no mouse button has been held for two checks in a row,
// so the release of the pending click has reached the page before the view
// moves down.
gboolean reveal_when_buttons_up(gpointer data) {
    auto* bar = static_cast<GtkInfoBar*>(data);
    auto* question = static_cast<Question*>(g_object_get_data(G_OBJECT(bar), "vireo-question"));
    // The view, not the bar: a bar never shown has no window to ask.
    question->buttons_up = button_held(question->view) ? 0 : question->buttons_up + 1;
    if (question->buttons_up < 2) return G_SOURCE_CONTINUE;
    question->show_source = 0;
    reveal(bar, question);
    return G_SOURCE_REMOVE;
}

void ask(Backend& backend, GtkWidget* content, WebKitWebView* view, DocumentSite site,
         std::vector<PermissionKind> kinds, WebKitPermissionRequest* request) {
    if (Question* q = shown(content, site, kinds)) {
        q->requests.push_back(retain(request));
        return;
    }
    const std::string text = permission_question(site, kinds);
    auto* question = new Question{&backend, GTK_WIDGET(view), std::move(site), std::move(kinds), {}};
    question->requests.push_back(retain(request));

    GtkWidget* widget = gtk_info_bar_new();
    gtk_widget_set_name(widget, "vireo-permission-question");
    g_object_set_data_full(G_OBJECT(widget), "vireo-question", question,
                           [](gpointer p) { delete static_cast<Question*>(p); });
    GtkInfoBar* bar = GTK_INFO_BAR(widget);
    gtk_info_bar_set_message_type(bar, GTK_MESSAGE_QUESTION);
    // The close button also makes Escape answer (GtkInfoBar's "close" binding).
    gtk_info_bar_set_show_close_button(bar, TRUE);
    GtkWidget* label = gtk_label_new(text.c_str());  // the site is the page's: plain text only
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_box_pack_start(GTK_BOX(gtk_info_bar_get_content_area(bar)), label, TRUE, TRUE, 0);
    question->deny = gtk_info_bar_add_button(bar, "Deny", kDeny);
    gtk_info_bar_add_button(bar, "Allow", kAllow);
    g_signal_connect(bar, "response", G_CALLBACK(on_response), question);
    make_room_for(view, ShellBar::Question);
    // Questions are packed at the start, the newest on top.
    gtk_box_pack_start(GTK_BOX(content), widget, FALSE, FALSE, 0);
    gtk_box_reorder_child(GTK_BOX(content), widget, 0);
    // Only once the bar is in the window: the default response is set on
    // the window's default widget.
    gtk_info_bar_set_default_response(bar, kDeny);
    GtkWidget* window = gtk_widget_get_toplevel(content);
    if (GTK_IS_WINDOW(window) && g_object_get_data(G_OBJECT(window), "vireo-question-keys") == nullptr) {
        g_object_set_data(G_OBJECT(window), "vireo-question-keys", content);
        g_signal_connect(window, "key-press-event", G_CALLBACK(on_window_key), content);
    }
    if (GtkWidget* close = info_bar_close_button(bar))
        name_widget(close, question_close_name(question->site.display()));
    // An alert: its arrival is said when it shows (reveal).
    if (AtkObject* accessible = gtk_widget_get_accessible(widget)) atk_object_set_role(accessible, ATK_ROLE_ALERT);
    if (button_held(content)) question->show_source = g_timeout_add(50, reveal_when_buttons_up, bar);
    else reveal(bar, question);
}

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer self) {
    auto* backend = static_cast<Backend*>(self);
    std::vector<PermissionKind> kinds = kinds_of(request);
    if (kinds.empty()) return FALSE;  // other kinds keep the engine's own answer
    backend->guard([&] {
        // A request whose document cannot be told for sure is denied unasked.
        std::optional<DocumentSite> site = requesting_site(view);
        if (!site) return settle(request, PermissionAnswer::Deny);
        if (auto known = policy().known(site->key(), kinds)) return settle(request, *known);
        const Window* window = backend->find(view);
        if (window == nullptr) return settle(request, PermissionAnswer::Deny);
        ask(*backend, window->content, view, std::move(*site), std::move(kinds), request);
    });
    return TRUE;
}

// A new document in the view: questions of the old one go unanswered
// (denied, not remembered), so none is left naming a page that is gone.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    auto* backend = static_cast<Backend*>(self);
    const Window* window = backend->find(view);
    if (window == nullptr) return;
    GList* children = gtk_container_get_children(GTK_CONTAINER(window->content));
    for (GList* it = children; it != nullptr; it = it->next) {
        if (g_object_get_data(G_OBJECT(it->data), "vireo-question") != nullptr)
            gtk_widget_destroy(GTK_WIDGET(it->data));
    }
    g_list_free(children);
}

// The origins whose notification answer is `answer`, for the engine.
GList* notification_origins(PermissionAnswer answer) {
    GList* list = nullptr;
    for (const std::string& site : policy().sites(PermissionKind::Notifications, answer))
        if (WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(site.c_str()))
            list = g_list_prepend(list, origin);
    return list;
}

// A new web process starts: it is told the run's answers.
void on_initialize_notifications(WebKitWebContext* context, gpointer) {
    GList* allowed = notification_origins(PermissionAnswer::Allow);
    GList* denied = notification_origins(PermissionAnswer::Deny);
    webkit_web_context_initialize_notification_permissions(context, allowed, denied);
    const auto unref = reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref);
    g_list_free_full(allowed, unref);
    g_list_free_full(denied, unref);
}

}  // namespace

// A notification can only come from the committed document (or its
// workers), pending navigation or not: no script of the next one has run.
bool may_notify(WebKitWebView* view) {
    const std::optional<DocumentSite> site = committed_site(view);
    const PermissionKind kind = PermissionKind::Notifications;
    return site && policy().known(site->key(), std::span(&kind, 1)) == PermissionAnswer::Allow;
}

void share_notification_answers(WebKitWebContext* context) {
    g_signal_connect(context, "initialize-notification-permissions", G_CALLBACK(on_initialize_notifications), nullptr);
}

void ask_permissions(Backend& backend, WebKitWebView* view) {
    track_requesting_site(view);
    g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), &backend);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &backend);
}

}  // namespace vireo::gtk
