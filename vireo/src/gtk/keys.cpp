// The browser keys of a window, which WebKitGTK leaves to its host: Ctrl+F
// finds in the page, Ctrl+P prints it, F5 and Ctrl+R reload it, and
// Ctrl+F5, Shift+F5 and Ctrl+Shift+R reload it past the cache; F6 and
// Shift+F6 move between the page and the bars shown. They are the
// window's: they work wherever the focus is in it, before the page sees them.
#include <array>

#include "backend.hpp"
#include "find_bar.hpp"
#include "print.hpp"

namespace vireo::gtk {
namespace {

void reload(Window& w) { webkit_web_view_reload(w.view); }
void reload_past_cache(Window& w) { webkit_web_view_reload_bypass_cache(w.view); }

struct Binding {
    guint key;  // lower case
    GdkModifierType modifiers;
    void (*action)(Window&);
};

constexpr auto kCtrl = GDK_CONTROL_MASK;
constexpr auto kCtrlShift = static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_SHIFT_MASK);
constexpr auto kNone = static_cast<GdkModifierType>(0);

constexpr std::array kBindings{
    Binding{GDK_KEY_f, kCtrl, open_find_bar},
    Binding{GDK_KEY_p, kCtrl, print_page},
    Binding{GDK_KEY_F5, kNone, reload},
    Binding{GDK_KEY_r, kCtrl, reload},
    Binding{GDK_KEY_F5, kCtrl, reload_past_cache},
    Binding{GDK_KEY_F5, GDK_SHIFT_MASK, reload_past_cache},
    Binding{GDK_KEY_r, kCtrlShift, reload_past_cache},
    Binding{GDK_KEY_F6, kNone, focus_next_region},
    Binding{GDK_KEY_F6, GDK_SHIFT_MASK, focus_previous_region},
};

gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer window) {
    const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
    const guint key = gdk_keyval_to_lower(event->keyval);
    for (const Binding& b : kBindings) {
        if (b.key != key || b.modifiers != modifiers) continue;
        b.action(*static_cast<Window*>(window));
        return TRUE;
    }
    return FALSE;
}

}  // namespace

void add_browser_keys(Window& window) {
    // Before the window's own handler, which hands keys to the focused widget.
    g_signal_connect(window.window, "key-press-event", G_CALLBACK(on_key), &window);
}

}  // namespace vireo::gtk
