// The find bar: a search field under the view that highlights every match as
// the person types, the current one distinctly (case-insensitive, wrapping
// around; vireo/js/find_highlights.js), says which match is current and how
// many there are, steps with Enter and Shift+Enter and closes with Escape,
// giving the focus back to the page.
#include "find_bar.hpp"

#include "accessible.hpp"

#include <string>
#include <string_view>

namespace vireo::js {
extern const std::string_view find_highlights;  // vireo/js/find_highlights.js, embedded by the build
}

namespace vireo::gtk {
namespace {

constexpr char kData[] = "vireo-find-bar";

// Per window; owned by the bar widget and gone with it.
struct FindBar {
    GtkWidget* bar = nullptr;     // child of the window's content box
    GtkWidget* entry = nullptr;   // the search field
    GtkWidget* status = nullptr;  // "2 of 5", "No matches"
    WebKitWebView* view = nullptr;
    unsigned count = 0;     // matches in the page
    unsigned selected = 0;  // 1-based: the current match

    bool failed = false;
};

// The world the search runs in: the page's scripts cannot see or change it.
constexpr char kWorld[] = "vireo-find";

// The highlight colours: an orange (the matches) and a blue (the current
// one), told apart by hue and both of middle lightness, so each keeps 3:1 or
// more against light and dark pages (4.7 and 4.6 : 1 on white, 3.6 and 3.7
// on #1e1e1e, 4.5 and 4.6 on black) and 4:1 or more with the page's own
// near-black or near-white text on top (the engine keeps the text's colour
// in highlights), as a user style sheet the page cannot override.
constexpr char kHighlightStyle[] = "::highlight(vireo-find-match) { background-color: #b85a00 !important; }\n"
                                   "::highlight(vireo-find-current) { background-color: #2f6feb !important; }\n";

void add_highlight_style(WebKitWebView* view) {
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
    WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(kHighlightStyle, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                              WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(content, sheet);
    webkit_user_style_sheet_unref(sheet);
}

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

// Runs the highlighting search for `text` with the match at `index` current,
// then shows the count it found. The bar may be gone by the answer.
void run_search(FindBar& f, const std::string& text, long index) {
    GVariantDict args;
    g_variant_dict_init(&args, nullptr);
    g_variant_dict_insert(&args, "text", "s", text.c_str());
    g_variant_dict_insert(&args, "index", "x", static_cast<gint64>(index));
    webkit_web_view_call_async_javascript_function(
        f.view, js::find_highlights.data(), static_cast<gssize>(js::find_highlights.size()), g_variant_dict_end(&args),
        kWorld, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer bar) {
            ObjectPtr<GtkWidget> kept(static_cast<GtkWidget*>(bar));
            GError* raw = nullptr;
            JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result,
                                                                                    &raw);
            ErrorPtr error(raw);
            auto owned = value != nullptr ? adopt(value) : ObjectPtr<JSCValue>();
            FindBar& f = of(bar);
            if (f.view == nullptr || f.status == nullptr) return;  // the window closed meanwhile
            unsigned count = 0, selected = 0;
            if (value != nullptr && jsc_value_is_object(value)) {
                auto c = adopt(jsc_value_object_get_property(value, "count"));
                auto i = adopt(jsc_value_object_get_property(value, "index"));
                count = static_cast<unsigned>(jsc_value_to_int32(c.get()));
                selected = count > 0 ? static_cast<unsigned>(jsc_value_to_int32(i.get())) + 1 : 0;
            }
            if (*gtk_entry_get_text(GTK_ENTRY(f.entry)) == '\0') return show_status(f);  // cleared meanwhile
            f.count = count;
            f.selected = selected;
            f.failed = count == 0;
            show_status(f);
        },
        g_object_ref(f.bar));
}

void search(FindBar& f) {
    const std::string text = gtk_entry_get_text(GTK_ENTRY(f.entry));
    f.count = 0;
    f.selected = 0;
    f.failed = false;
    // A new text makes its first match current.
    run_search(f, text, 0);
    show_status(f);
}

// Moves to the next match (or the previous one), wrapping around.
void step(FindBar& f, bool forward) {
    if (f.failed || f.count == 0 || *gtk_entry_get_text(GTK_ENTRY(f.entry)) == '\0') return;
    run_search(f, gtk_entry_get_text(GTK_ENTRY(f.entry)), static_cast<long>(f.selected) - 1 + (forward ? 1 : -1));
}

void close_bar(FindBar& f) {
    run_search(f, "", 0);  // the highlights go with the bar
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
    // Answers that come after the window closed find no view.
    g_signal_connect(f->bar, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer p) {
                         static_cast<FindBar*>(p)->view = nullptr;
                         static_cast<FindBar*>(p)->status = nullptr;
                     }),
                     f);
    add_highlight_style(w.view);
    return *f;
}

}  // namespace

void open_find_bar(Window& w) {
    auto* existing = static_cast<FindBar*>(g_object_get_data(G_OBJECT(w.window), kData));
    FindBar& f = existing ? *existing : make_bar(w);
    const bool was_hidden = !gtk_widget_get_visible(f.bar);
    show_bar(w.content, f.bar);
    gtk_widget_grab_focus(f.entry);  // selects the text already there
    if (was_hidden) search(f);
}

}  // namespace vireo::gtk
