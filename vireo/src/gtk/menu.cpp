// Menus on GTK: the core's menu model shown as GtkMenuBar and GtkMenu
// widgets, rebuilt when the model changes; a chosen item becomes the event
// "vireo://menu" {id, checked?} to its window, or the shell's own action for
// predefined items. Accelerators bind through the window's GtkAccelGroup.
#include "menu.hpp"

#include <algorithm>

#include "backend.hpp"

namespace vireo::gtk {
namespace {

// What an item's "activate" handler needs; owned by the signal connection.
struct Target {
    Backend* backend = nullptr;
    // Weak, so a widget still on screen does not keep a dropped menu alive; on_activate locks it
    // and does nothing when it is gone.
    std::weak_ptr<Menu> menu;
    // The item is kept by id and looked up when chosen, so a model whose items were moved or
    // replaced since the widget was built leaves no dangling pointer here.
    std::string id;
    std::string window;
};

// What stays the same for all items of one bar or popup; fill and make_item hand it down unchanged
// through nested submenus, and make_item copies from it into each Target.
struct Build {
    Backend* backend = nullptr;
    std::weak_ptr<Menu> menu;
    std::string window;
    GtkAccelGroup* accel = nullptr;  // null: accelerators are only shown
};

// Null when no open window has the label, which callers must expect: a menu can outlast the window
// it was shown in.
Window* window_labelled(Backend& backend, std::string_view label) {
    return backend.find_window_if<Window>([&](const Window& w) { return w.label == label; });
}

// Carries out a predefined item on the window with this label, without any event to the page. The
// window may have closed since the choice, and then nothing happens.
void perform(Backend& backend, std::string_view label, Predefined action) {
    Window* w = window_labelled(backend, label);
    if (w == nullptr) return;
    GtkWindow* window = GTK_WINDOW(w->window);
    const auto edit = [&](const char* command) { webkit_web_view_execute_editing_command(w->view, command); };
    switch (action) {
    case Predefined::copy: return edit(WEBKIT_EDITING_COMMAND_COPY);
    case Predefined::cut: return edit(WEBKIT_EDITING_COMMAND_CUT);
    case Predefined::paste: return edit(WEBKIT_EDITING_COMMAND_PASTE);
    case Predefined::select_all: return edit(WEBKIT_EDITING_COMMAND_SELECT_ALL);
    case Predefined::undo: return edit(WEBKIT_EDITING_COMMAND_UNDO);
    case Predefined::redo: return edit(WEBKIT_EDITING_COMMAND_REDO);
    case Predefined::minimize: return gtk_window_iconify(window);
    // A toggle: chosen on a window that is already maximized, it restores the window's former
    // size.
    case Predefined::maximize:
        return gtk_window_is_maximized(window) ? gtk_window_unmaximize(window) : gtk_window_maximize(window);
    case Predefined::close_window: return gtk_window_close(window);
    // The loop runs over a list of label copies and looks each window up again, so a window that
    // goes away meanwhile is skipped rather than reached through a stale pointer.
    case Predefined::quit:
        // Each window is asked to close, as its close button would.
        for (const std::string& other : backend.window_labels())
            if (Window* each = window_labelled(backend, other)) gtk_window_close(GTK_WINDOW(each->window));
        return;
    case Predefined::about: {
        // The name falls back to the title in this window's config, and a missing version becomes
        // an empty string. Both are held in locals because the dialog call takes plain C strings.
        const Config& config = backend.shell().context.config();
        const std::string name = config.product_name.value_or(w->config->title);
        const std::string version = config.version.value_or("");
        gtk_show_about_dialog(window, "program-name", name.c_str(), "version", version.c_str(), nullptr);
        return;
    }
    }
}

// Runs for a click and for an accelerator alike, since both activate the item. The work is done
// inside guard, so that no exception unwinds through GTK's C frames.
void on_activate(GtkMenuItem* widget, gpointer data) {
    auto& target = *static_cast<Target*>(data);
    target.backend->guard([&] {
        // The locked pointer holds the menu for the whole call, which keeps the item found in it
        // valid while item_chosen uses it.
        auto menu = target.menu.lock();
        MenuItem* item = menu ? find_item(*menu, target.id) : nullptr;
        if (item == nullptr) return;
        // GTK flips a check item before it calls connected handlers, so this reads the new state:
        // an unticked item that was just clicked gives true. Other kinds of item give false.
        const bool checked = GTK_IS_CHECK_MENU_ITEM(widget) &&
                             gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(widget));
        item_chosen(*target.backend, menu, *item, target.window, checked);
    });
}

// Turns RGBA pixels, 8 bits a channel, into a square pixbuf of the given size. A row takes width *
// 4 bytes, so 64 for an icon 16 pixels wide.
ObjectPtr<GdkPixbuf> pixbuf_of(const Image& image, int size) {
    // g_bytes_new copies the pixels, so the pixbuf does not depend on the image's lifetime; the
    // pixbuf takes its own reference to the bytes, which is why ours can be released below.
    GBytes* bytes = g_bytes_new(image.rgba.data(), image.rgba.size());
    auto full = adopt(gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                                static_cast<int>(image.height), static_cast<int>(image.width) * 4));
    g_bytes_unref(bytes);
    if (image.width == static_cast<uint32_t>(size) && image.height == static_cast<uint32_t>(size)) return full;
    // Both sides are forced to the same size, so the proportions of an icon that is not square are
    // not kept: 32x16 becomes 16x16.
    return adopt(gdk_pixbuf_scale_simple(full.get(), size, size, GDK_INTERP_BILINEAR));
}

// Declared ahead because make_item and fill call each other, one level deeper for each submenu.
void fill(GtkMenuShell* shell, const std::vector<MenuItem>& items, const Build& build);

GtkWidget* make_item(const MenuItem& item, const Build& build) {
    if (item.kind == ItemKind::separator) return gtk_separator_menu_item_new();
    // The page's text is a mnemonic label, never markup.
    const std::string label = underscore_mnemonic(item.text);
    GtkWidget* widget = nullptr;
    if (item.kind == ItemKind::check) {
        widget = gtk_check_menu_item_new_with_mnemonic(label.c_str());
        // Before the handler is connected: setting it activates the item.
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), item.checked);
    } else if (item.kind == ItemKind::icon && item.icon) {
        // A menu item holds a single child, so icon and text share a box. The label is then no
        // longer the item's direct child and has to be tied to it by hand, for its mnemonic and
        // for the accelerator it displays.
        widget = gtk_menu_item_new();
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
        auto pixbuf = pixbuf_of(*item.icon, 16);
        GtkWidget* text = gtk_accel_label_new("");
        gtk_label_set_text_with_mnemonic(GTK_LABEL(text), label.c_str());
        gtk_label_set_xalign(GTK_LABEL(text), 0);
        gtk_label_set_mnemonic_widget(GTK_LABEL(text), widget);
        gtk_accel_label_set_accel_widget(GTK_ACCEL_LABEL(text), widget);
        gtk_box_pack_start(GTK_BOX(box), gtk_image_new_from_pixbuf(pixbuf.get()), FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(box), text, TRUE, TRUE, 0);
        gtk_container_add(GTK_CONTAINER(widget), box);
    } else {
        widget = gtk_menu_item_new_with_mnemonic(label.c_str());
    }
    gtk_widget_set_sensitive(widget, item.enabled);
    if (item.kind == ItemKind::submenu) {
        GtkWidget* submenu = gtk_menu_new();
        // Set before the submenu is filled, so the group is in place when the items inside add
        // their accelerators to it.
        if (build.accel != nullptr) gtk_menu_set_accel_group(GTK_MENU(submenu), build.accel);
        fill(GTK_MENU_SHELL(submenu), item.items, build);
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), submenu);
        // A submenu's own item returns before the handler is connected: opening it is not a choice
        // and sends no event.
        return widget;
    }
    if (item.accelerator) {
        // Key 0 means GDK has no such key; the item is then built without an accelerator and can
        // still be clicked.
        const auto [key, mods] = gdk_accelerator(*item.accelerator);
        if (key != 0 && build.accel != nullptr) {
            gtk_widget_add_accelerator(widget, "activate", build.accel, key, mods, GTK_ACCEL_VISIBLE);
        } else if (key != 0) {
            GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
            if (GTK_IS_ACCEL_LABEL(child)) gtk_accel_label_set_accel(GTK_ACCEL_LABEL(child), key, mods);
        }
    }
    // The connection owns the Target: GLib calls the deleter when the handler is disconnected,
    // which happens at the latest when the widget is finalized.
    g_signal_connect_data(
        widget, "activate", G_CALLBACK(on_activate), new Target{build.backend, build.menu, item.id, build.window},
        [](gpointer data, GClosure*) { delete static_cast<Target*>(data); }, G_CONNECT_DEFAULT);
    return widget;
}

// Lays out a window whose bar was just put in or replaced now rather than
// at the next frame: keys already queued (F10 right after a choice or a
// change from the page) come first, and a menu opened from an item with no
// place yet shows at the window's corner, then moves under the pointer and
// loses its selected item.
void lay_out_now(GtkWidget* window) {
    // A window that is not mapped yet is left alone, as it gets its layout when it is shown.
    if (gtk_widget_get_mapped(window)) gtk_container_check_resize(GTK_CONTAINER(window));
}

void fill(GtkMenuShell* shell, const std::vector<MenuItem>& items, const Build& build) {
    for (const MenuItem& item : items) {
        GtkWidget* widget = make_item(item, build);
        // Shown one by one: showing a bar does not reach its submenus' items,
        // and an accelerator works only on a visible item.
        gtk_widget_show_all(widget);
        gtk_menu_shell_append(shell, widget);
    }
}

}  // namespace

void item_chosen(Backend& backend, const std::shared_ptr<Menu>& menu, MenuItem& item, std::string_view window,
                 bool checked) {
    if (item.kind == ItemKind::predefined) return perform(backend, window, item.predefined);
    const Json payload = choose_item(item, checked);
    if (item.kind == ItemKind::check) {
        // Every place showing the menu follows, once this one has closed.
        backend.post([&backend, weak = std::weak_ptr<Menu>(menu)] {
            // By the time this runs the menu may have been dropped or the Menus object destroyed,
            // whose destructor clears the slot; either case ends the update quietly.
            auto still = weak.lock();
            if (still && backend.shell().menus.system != nullptr) backend.shell().menus.system->menu_changed(*still);
        });
    }
    backend.events().emit_to(window, "vireo://menu", payload);
}

// Translates the core's accelerator for GDK. Ctrl+Shift+S becomes the key for lower-case "s" with
// the control and shift masks: shift is carried by the modifiers, not by the letter's case.
std::pair<guint, GdkModifierType> gdk_accelerator(const Accelerator& a) {
    guint mods = 0;
    if (a.ctrl) mods |= GDK_CONTROL_MASK;
    if (a.shift) mods |= GDK_SHIFT_MASK;
    if (a.alt) mods |= GDK_MOD1_MASK;
    if (a.super) mods |= GDK_SUPER_MASK;
    guint key = 0;
    if (a.key.size() == 1) {
        const char c = a.key[0];
        key = gdk_unicode_to_keyval(static_cast<guint32>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    } else if (a.key[0] == 'F' && a.key.size() <= 3 && a.key[1] >= '1' && a.key[1] <= '9') {
        // The function keys have consecutive key values, so "F12" gives 12 - 1 = 11 steps past
        // GDK_KEY_F1, which is GDK_KEY_F12.
        key = GDK_KEY_F1 + static_cast<guint>(std::stoi(a.key.substr(1)) - 1);
    } else {
        // Names are matched exactly, case included. One that is not listed leaves the key at 0, as
        // does an empty key, which fails both tests above.
        static const std::map<std::string_view, guint> named = {
            {"Enter", GDK_KEY_Return},   {"Escape", GDK_KEY_Escape},       {"Space", GDK_KEY_space},
            {"Tab", GDK_KEY_Tab},        {"Backspace", GDK_KEY_BackSpace}, {"Delete", GDK_KEY_Delete},
            {"Insert", GDK_KEY_Insert},  {"Home", GDK_KEY_Home},           {"End", GDK_KEY_End},
            {"PageUp", GDK_KEY_Page_Up}, {"PageDown", GDK_KEY_Page_Down},  {"Up", GDK_KEY_Up},
            {"Down", GDK_KEY_Down},      {"Left", GDK_KEY_Left},           {"Right", GDK_KEY_Right},
            {"Plus", GDK_KEY_plus},
        };
        if (auto it = named.find(a.key); it != named.end()) key = it->second;
    }
    return {key, static_cast<GdkModifierType>(mods)};
}

Menus::Menus(Backend& backend) : backend_(backend), tray_(backend) { backend_.shell().menus.system = this; }

// Clears the slot so that an update posted by item_chosen finds null instead of a destroyed
// object.
Menus::~Menus() { backend_.shell().menus.system = nullptr; }

// Dropping references would not be enough: the window's box and its list of accelerator groups
// hold their own, so the bar has to be destroyed and the group removed explicitly. The checks
// cover a Bar that build_bar left empty.
Menus::Bar::~Bar() {
    if (widget) gtk_widget_destroy(widget.get());
    if (accel && window) gtk_window_remove_accel_group(GTK_WINDOW(window.get()), accel.get());
}

Menus::Bar& Menus::Bar::operator=(Bar&& other) noexcept {
    // The former contents move into a local whose destructor takes them off the window on return.
    // Assigning member by member would release the references but leave the old bar in the box.
    Bar old(std::move(*this));
    menu = std::move(other.menu);
    key = other.key;
    window = std::move(other.window);
    widget = std::move(other.widget);
    accel = std::move(other.accel);
    return *this;
}

Menus::Popup& Menus::Popup::operator=(Popup&& other) noexcept {
    // As for Bar: the former menu is destroyed through the local's destructor, not merely
    // released. Erasing from the middle of popups_ relies on this, since it shifts later entries
    // down by assignment.
    Popup old(std::move(*this));
    key = other.key;
    widget = std::move(other.widget);
    return *this;
}

Menus::Popup::~Popup() {
    if (widget) gtk_widget_destroy(widget.get());
}

void Menus::build_bar(Bar& bar, std::string_view label, Window& window) {
    auto menu = bar.menu.lock();
    // With no menu to show, the Bar keeps neither widget nor group.
    if (!menu) return;
    bar.accel = adopt(gtk_accel_group_new());
    // The group belongs to this bar alone, so removing the bar takes its shortcuts with it and
    // leaves those of other bars working.
    gtk_window_add_accel_group(GTK_WINDOW(window.window), bar.accel.get());
    bar.widget = retain(gtk_menu_bar_new());
    gtk_widget_set_name(bar.widget.get(), "vireo-menu-bar");
    fill(GTK_MENU_SHELL(bar.widget.get()), menu->items, Build{&backend_, menu, std::string(label), bar.accel.get()});
    gtk_box_pack_start(GTK_BOX(window.content), bar.widget.get(), FALSE, FALSE, 0);
    // Packing puts the bar after the existing content; moving it to place 0 brings it to the top
    // of the window.
    gtk_box_reorder_child(GTK_BOX(window.content), bar.widget.get(), 0);
    gtk_widget_show_all(bar.widget.get());
}

// The new bar is built before the old one is replaced. A null menu builds an empty Bar, so the
// window's old bar goes and nothing takes its place.
Result<void> Menus::set_window_menu(std::string_view label, const std::shared_ptr<Menu>& menu) {
    Window* window = window_labelled(backend_, label);
    if (window == nullptr) return fail("no window labelled `" + std::string(label) + "`");
    Bar bar;
    bar.menu = menu;
    // An identity to compare with in menu_changed and menu_gone, not a pointer to read through;
    // the weak pointer gives access to the menu.
    bar.key = menu.get();
    bar.window = retain(window->window);
    build_bar(bar, label, *window);
    bars_.insert_or_assign(std::string(label), std::move(bar));  // the old bar goes
    lay_out_now(window->window);
    return {};
}

Result<void> Menus::set_app_menu(const std::shared_ptr<Menu>& menu) {
    // Remembered for windows opened later. Windows already open get it now, in place of any bar of
    // their own, and the first failure stops the round with earlier windows already changed.
    app_menu_ = menu;
    for (const std::string& label : backend_.window_labels())
        if (auto shown = set_window_menu(label, menu); !shown) return shown;
    return {};
}

void Menus::window_opened(Window& window) {
    if (auto menu = app_menu_.lock()) (void)set_window_menu(window.label, menu);
}

void Menus::window_closed(std::string_view label) {
    // Found first and erased by iterator: the lookup accepts a string_view without building a
    // string.
    if (auto it = bars_.find(label); it != bars_.end()) bars_.erase(it);
}

// Shows the menu at a point of the window, or at the pointer when no point is given. Unlike
// set_window_menu it needs a menu that is not null, since its items are read directly.
Result<void> Menus::popup(std::string_view label, const std::shared_ptr<Menu>& menu,
                          std::optional<std::pair<double, double>> at) {
    Window* window = window_labelled(backend_, label);
    if (window == nullptr) return fail("no window labelled `" + std::string(label) + "`");
    GdkWindow* gdk = gtk_widget_get_window(window->window);
    if (gdk == nullptr || !gtk_widget_get_visible(window->window))
        return fail("window `" + std::string(label) + "` is not shown");
    GdkRectangle rect{0, 0, 1, 1};
    if (at) {
        // The point comes in device pixels while GDK places in logical ones: at scale 2, (301,
        // 150) becomes (150, 75), with the fraction cut off.
        const int scale = gtk_widget_get_scale_factor(window->window);
        rect.x = static_cast<int>(at->first / scale);
        rect.y = static_cast<int>(at->second / scale);
    } else {
        GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(gdk));
        gdk_window_get_device_position(gdk, gdk_seat_get_pointer(seat), &rect.x, &rect.y, nullptr);
    }
    Popup popup;
    popup.key = menu.get();
    popup.widget = retain(gtk_menu_new());
    GtkMenu* gtk_menu = GTK_MENU(popup.widget.get());
    // No accelerator group is passed, so the popup's items show their shortcuts without binding
    // them.
    fill(GTK_MENU_SHELL(gtk_menu), menu->items, Build{&backend_, menu, std::string(label), nullptr});
    gtk_menu_attach_to_widget(gtk_menu, window->window, nullptr);
    // Dropped once closed; later, since a chosen item is activated after
    // its menu has closed.
    g_signal_connect(gtk_menu, "deactivate", G_CALLBACK(+[](GtkMenuShell* shell, gpointer self) {
                         auto* menus = static_cast<Menus*>(self);
                         // The widget's address is only compared, so it does no harm if menu_gone
                         // has already removed this popup.
                         menus->backend_.post([menus, shell] {
                             std::erase_if(menus->popups_,
                                           [&](const Popup& p) { return p.widget.get() == GTK_WIDGET(shell); });
                         });
                     }),
                     this);
    gtk_widget_show_all(popup.widget.get());
    // The request comes from a page, not from an input event GTK is
    // handling: the menu is given a press of the seat's pointer on the
    // window as its trigger, which it grabs with (without one GTK warns
    // "no trigger event for menu popup").
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(gdk));
    std::unique_ptr<GdkEvent, decltype(&gdk_event_free)> trigger(gdk_event_new(GDK_BUTTON_PRESS), gdk_event_free);
    // The event takes a reference of its own because gdk_event_free releases the window it holds.
    trigger->button.window = GDK_WINDOW(g_object_ref(gdk));
    trigger->button.send_event = TRUE;
    trigger->button.time = gtk_get_current_event_time();
    trigger->button.button = GDK_BUTTON_PRIMARY;
    gdk_event_set_device(trigger.get(), gdk_seat_get_pointer(seat));
    gtk_menu_popup_at_rect(gtk_menu, gdk, &rect, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, trigger.get());
    // The list keeps the menu alive after this call returns, until it has closed or its model
    // goes.
    popups_.push_back(std::move(popup));
    return {};
}

// Rebuilds the bars that show this menu, then lets the tray follow. Popups already open keep the
// items they were opened with.
void Menus::menu_changed(const Menu& menu) {
    for (auto& [label, bar] : bars_) {
        if (bar.key != &menu) continue;
        Window* window = window_labelled(backend_, label);
        if (window == nullptr) continue;
        Bar fresh;
        fresh.menu = bar.menu;
        fresh.key = bar.key;
        fresh.window = retain(window->window);
        build_bar(fresh, label, *window);
        // Assigning into the existing entry destroys the old bar without adding or removing map
        // entries, so the loop's iteration stays valid.
        bar = std::move(fresh);
        lay_out_now(window->window);
    }
    tray_.menu_changed(menu);
}

// Compares addresses without reading the menu, so it does not need the menu to be intact. Erasing
// an entry also destroys its widgets.
void Menus::menu_gone(const Menu* menu) {
    std::erase_if(bars_, [&](const auto& entry) { return entry.second.key == menu; });
    std::erase_if(popups_, [&](const Popup& p) { return p.key == menu; });
}

Result<std::unique_ptr<TrayPresence>> Menus::show_tray(TrayIcon& icon) { return tray_.show(icon); }

}  // namespace vireo::gtk
