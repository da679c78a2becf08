// The find bar: a search field under the view that highlights matches as the
// person types (case-insensitive, wrapping around), says which match is
// selected and how many there are, steps with Enter and Shift+Enter and
// closes with Escape, giving the focus back to the page.
#include "find_bar.hpp"

#include "accessible.hpp"

#include <string>

namespace vireo::gtk {
namespace {

constexpr char kData[] = "vireo-find-bar";

// Per window; owned by the bar widget and gone with it.
struct FindBar {
    GtkWidget* bar = nullptr;     // child of the window's content box
    GtkWidget* entry = nullptr;   // the search field
    GtkWidget* status = nullptr;  // "2 of 5", "No matches"
    WebKitWebView* view = nullptr;
    WebKitFindController* finder = nullptr;  // the view's
    unsigned count = 0;                      // matches in the page
    // 1-based, counted here from the steps taken: the engine reports no index.
    unsigned selected = 0;
    bool failed = false;
};

FindBar& of(gpointer bar) { return *static_cast<FindBar*>(g_object_get_data(G_OBJECT(bar), kData)); }

void show_status(FindBar& f) {
    std::string text;
    if (f.failed) text = "No matches";
    else if (f.count > 0 && f.selected > 0) text = std::to_string(f.selected) + " of " + std::to_string(f.count);
    // The count describes the field and is said when it changes.
    const bool changed = text != gtk_label_get_text(GTK_LABEL(f.status));
    gtk_label_set_text(GTK_LABEL(f.status), text.c_str());
    describe_widget(f.entry, f.status);
    if (changed) announce(f.entry, text);
}

void search(FindBar& f) {
    const char* text = gtk_entry_get_text(GTK_ENTRY(f.entry));
    f.count = 0;
    f.selected = 0;
    f.failed = false;
    if (*text == '\0') {
        webkit_find_controller_search_finish(f.finder);
    } else {
        const auto options = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;
        // A new text selects its first match.
        f.selected = 1;
        webkit_find_controller_search(f.finder, text, options, G_MAXUINT);
        webkit_find_controller_count_matches(f.finder, text, options, G_MAXUINT);
    }
    show_status(f);
}

// Moves to the next match (or the previous one), wrapping around. A step
// taken before the count has come back moves the selection, not the number.
void step(FindBar& f, bool forward) {
    if (f.failed || *gtk_entry_get_text(GTK_ENTRY(f.entry)) == '\0') return;
    if (f.count > 0) f.selected = forward ? f.selected % f.count + 1 : (f.selected + f.count - 2) % f.count + 1;
    if (forward) webkit_find_controller_search_next(f.finder);
    else webkit_find_controller_search_previous(f.finder);
    show_status(f);
}

void close_bar(FindBar& f) {
    webkit_find_controller_search_finish(f.finder);
    gtk_widget_hide(f.bar);
    gtk_widget_grab_focus(GTK_WIDGET(f.view));
}

gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto& f = *static_cast<FindBar*>(data);
    const guint mods = event->state & gtk_accelerator_get_default_mod_mask();
    switch (event->keyval) {
    case GDK_KEY_Escape: close_bar(f); return TRUE;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter: step(f, (mods & GDK_SHIFT_MASK) == 0); return TRUE;
    default: return FALSE;
    }
}

void on_counted(WebKitFindController*, guint count, gpointer bar) {
    FindBar& f = of(bar);
    f.count = count;
    f.failed = count == 0;
    if (f.selected > count) f.selected = count;
    show_status(f);
}

void on_failed(WebKitFindController*, gpointer bar) {
    FindBar& f = of(bar);
    f.failed = true;
    f.count = 0;
    show_status(f);
}

GtkWidget* icon_button(const char* icon, const char* tip, GCallback clicked, FindBar* f) {
    GtkWidget* button = gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_BUTTON);
    name_widget(button, tip);
    gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
    g_signal_connect_swapped(button, "clicked", clicked, f);
    return button;
}

FindBar& make_bar(Window& w) {
    auto* f = new FindBar;
    f->bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    g_object_set_data_full(G_OBJECT(f->bar), kData, f, [](gpointer p) { delete static_cast<FindBar*>(p); });
    // The window never outlives its bar.
    g_object_set_data(G_OBJECT(w.window), kData, f);
    f->view = w.view;
    f->finder = webkit_web_view_get_find_controller(w.view);
    gtk_widget_set_name(f->bar, kFindBarName);
    gtk_container_set_border_width(GTK_CONTAINER(f->bar), 4);
    f->entry = gtk_search_entry_new();
    gtk_entry_set_width_chars(GTK_ENTRY(f->entry), 30);
    gtk_entry_set_placeholder_text(GTK_ENTRY(f->entry), "Find in page");
    if (AtkObject* accessible = gtk_widget_get_accessible(f->entry)) atk_object_set_name(accessible, "Find in page");
    f->status = gtk_label_new("");
    gtk_widget_set_name(f->status, kFindStatusName);
    gtk_box_pack_start(GTK_BOX(f->bar), f->entry, FALSE, FALSE, 0);
    gtk_box_pack_start(
        GTK_BOX(f->bar),
        icon_button("go-up-symbolic", "Previous match", G_CALLBACK(+[](FindBar* f) { step(*f, false); }), f), FALSE,
        FALSE, 0);
    gtk_box_pack_start(
        GTK_BOX(f->bar),
        icon_button("go-down-symbolic", "Next match", G_CALLBACK(+[](FindBar* f) { step(*f, true); }), f), FALSE, FALSE,
        0);
    gtk_box_pack_start(GTK_BOX(f->bar), f->status, FALSE, FALSE, 0);
    gtk_box_pack_end(
        GTK_BOX(f->bar),
        icon_button("window-close-symbolic", "Close the find bar", G_CALLBACK(+[](FindBar* f) { close_bar(*f); }), f),
        FALSE, FALSE, 0);
    gtk_box_pack_end(GTK_BOX(w.content), f->bar, FALSE, FALSE, 0);

    g_signal_connect_swapped(f->entry, "changed", G_CALLBACK(+[](FindBar* f) { search(*f); }), f);
    g_signal_connect(f->entry, "key-press-event", G_CALLBACK(on_key), f);
    // Ctrl+G and Shift+Ctrl+G, GtkSearchEntry's own bindings.
    g_signal_connect_swapped(f->entry, "next-match", G_CALLBACK(+[](FindBar* f) { step(*f, true); }), f);
    g_signal_connect_swapped(f->entry, "previous-match", G_CALLBACK(+[](FindBar* f) { step(*f, false); }), f);
    // Disconnected when the bar goes, whichever of bar and view goes first.
    g_signal_connect_object(f->finder, "counted-matches", G_CALLBACK(on_counted), f->bar, G_CONNECT_DEFAULT);
    g_signal_connect_object(f->finder, "failed-to-find-text", G_CALLBACK(on_failed), f->bar, G_CONNECT_DEFAULT);
    return *f;
}

}  // namespace

void open_find_bar(Window& w) {
    auto* existing = static_cast<FindBar*>(g_object_get_data(G_OBJECT(w.window), kData));
    FindBar& f = existing ? *existing : make_bar(w);
    const bool was_hidden = !gtk_widget_get_visible(f.bar);
    gtk_widget_show_all(f.bar);
    gtk_widget_grab_focus(f.entry);  // selects the text already there
    if (was_hidden) search(f);
}

}  // namespace vireo::gtk
