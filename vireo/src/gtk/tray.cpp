// Tray icons as StatusNotifierItems over GDBus. Each icon has its own
// connection to the session bus, owns "org.kde.StatusNotifierItem-<pid>-<n>",
// exports the item at /StatusNotifierItem and its menu at /MenuBar
// (com.canonical.dbusmenu), and registers with org.kde.StatusNotifierWatcher
// whenever that name appears; closing the connection takes it away.
// https://www.freedesktop.org/wiki/Specifications/StatusNotifierItem/
// https://github.com/AyatanaIndicators/libdbusmenu/blob/master/libdbusmenu-glib/dbus-menu.xml
#include "tray.hpp"

#include <unistd.h>

#include <algorithm>
#include <map>

#include "backend.hpp"
#include "menu.hpp"

namespace vireo::gtk {
namespace {

// The same string serves as the bus name and as the interface name when on_watcher registers the
// item; show() also asks the bus whether it has an owner before anything is exported.
constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
// Both paths double as dispatch keys: the two exported objects share one vtable, and call() and
// on_get() compare the path to tell the icon from its menu.
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";

// The order of the two interfaces matters: show() pairs the first with kItemPath and the second
// with kMenuPath by index. The declared types bind the code as well, since a value built in call()
// or property() has to match the signature given here.
constexpr const char* kInterfaces = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg type="i" name="parentId" direction="in"/><arg type="i" name="recursionDepth" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="u" name="revision" direction="out"/><arg type="(ia{sv}av)" name="layout" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg type="ai" name="ids" direction="in"/><arg type="as" name="propertyNames" direction="in"/>
      <arg type="a(ia{sv})" name="properties" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg type="i" name="id" direction="in"/><arg type="s" name="name" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <method name="Event">
      <arg type="i" name="id" direction="in"/><arg type="s" name="eventId" direction="in"/>
      <arg type="v" name="data" direction="in"/><arg type="u" name="timestamp" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg type="a(isvu)" name="events" direction="in"/><arg type="ai" name="idErrors" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg type="i" name="id" direction="in"/><arg type="b" name="needUpdate" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="ai" name="updatesNeeded" direction="out"/><arg type="ai" name="idErrors" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg type="a(ia{sv})" name="updatedProps"/><arg type="a(ias)" name="removedProps"/>
    </signal>
    <signal name="LayoutUpdated"><arg type="u" name="revision"/><arg type="i" name="parent"/></signal>
    <signal name="ItemActivationRequested"><arg type="i" name="id"/><arg type="u" name="timestamp"/></signal>
  </interface>
</node>)xml";

// The node info is reference counted by GLib, so unique_ptr needs this deleter in place of delete.
struct NodeInfoUnref {
    void operator()(GDBusNodeInfo* p) const noexcept { g_dbus_node_info_unref(p); }
};

GDBusNodeInfo* interfaces() {
    // Parsed once and kept for the process.
    static const std::unique_ptr<GDBusNodeInfo, NodeInfoUnref> node(g_dbus_node_info_new_for_xml(kInterfaces, nullptr));
    // The pointer is borrowed from the static above; callers must not unref it.
    return node.get();
}

// ARGB32 in network byte order, as IconPixmap carries it.
GVariant* pixmaps(const uint8_t* rgba, uint32_t width, uint32_t height) {
    // Returns a floating value, which the g_variant_new call or the D-Bus reply it is put into
    // takes over. When rgba is not null it must hold width * height * 4 bytes; a null rgba gives
    // an empty list, meaning no picture.
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("a(iiay)"));
    if (rgba != nullptr) {
        // Widening to size_t before multiplying keeps the product out of 32-bit arithmetic, where
        // 40000 x 40000 x 4 would wrap.
        std::vector<uint8_t> argb(size_t{width} * height * 4);
        for (size_t i = 0; i < argb.size(); i += 4) {
            // Alpha moves from last to first and the colours shift up by one: the RGBA bytes 10 20
            // 30 255 become 255 10 20 30. Writing single bytes gives network order whatever the
            // host's endianness.
            argb[i] = rgba[i + 3];
            argb[i + 1] = rgba[i];
            argb[i + 2] = rgba[i + 1];
            argb[i + 3] = rgba[i + 2];
        }
        // The array is copied into the variant, so argb may go out of scope at the end of this
        // block.
        GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
        g_variant_builder_add(&list, "(ii@ay)", static_cast<int>(width), static_cast<int>(height), bytes);
    }
    return g_variant_builder_end(&list);
}

// Builds an array of key combinations, each an array of names with the modifiers first. One
// combination is sent, so Ctrl+Shift+F5 becomes [["Control", "Shift", "F5"]].
GVariant* shortcut(const Accelerator& a) {
    GVariantBuilder keys;
    g_variant_builder_init(&keys, G_VARIANT_TYPE("as"));
    if (a.ctrl) g_variant_builder_add(&keys, "s", "Control");
    if (a.alt) g_variant_builder_add(&keys, "s", "Alt");
    if (a.shift) g_variant_builder_add(&keys, "s", "Shift");
    if (a.super) g_variant_builder_add(&keys, "s", "Super");
    // Just the key value is wanted from the GDK form; the modifiers were already written above
    // under the names dbusmenu uses.
    const auto [key, mods] = gdk_accelerator(a);
    (void)mods;
    const char* name = key != 0 ? gdk_keyval_name(key) : nullptr;
    // A key that GDK has no value or no name for is sent as the accelerator's own text, so the
    // list still ends in a key.
    g_variant_builder_add(&keys, "s", name != nullptr ? name : a.key.c_str());
    GVariantBuilder all;
    g_variant_builder_init(&all, G_VARIANT_TYPE("aas"));
    g_variant_builder_add_value(&all, g_variant_builder_end(&keys));
    return g_variant_builder_end(&all);
}

// Builds the property dictionary for one menu entry, shared by GetLayout, GetGroupProperties and
// GetProperty so that they agree. A null item stands for the root, which has no MenuItem of its
// own and says just that it has children.
GVariant* item_properties(const MenuItem* item) {
    GVariantBuilder props;
    g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
    if (item == nullptr) {
        g_variant_builder_add(&props, "{sv}", "children-display", g_variant_new_string("submenu"));
        return g_variant_builder_end(&props);
    }
    // A separator carries its type alone; returning here keeps the label and state below from
    // being sent for it.
    if (item->kind == ItemKind::separator) {
        g_variant_builder_add(&props, "{sv}", "type", g_variant_new_string("separator"));
        return g_variant_builder_end(&props);
    }
    // dbusmenu labels mark the mnemonic with an underscore, as GTK does.
    g_variant_builder_add(&props, "{sv}", "label", g_variant_new_string(underscore_mnemonic(item->text).c_str()));
    // Sent for enabled entries too. The flag is a hint to the host that draws the menu; chosen()
    // checks it again when a click arrives.
    g_variant_builder_add(&props, "{sv}", "enabled", g_variant_new_boolean(item->enabled));
    if (item->kind == ItemKind::check) {
        g_variant_builder_add(&props, "{sv}", "toggle-type", g_variant_new_string("checkmark"));
        // dbusmenu takes the state as an integer, 1 for on and 0 for off, so the bool is not sent
        // as it is.
        g_variant_builder_add(&props, "{sv}", "toggle-state", g_variant_new_int32(item->checked ? 1 : 0));
    }
    if (item->kind == ItemKind::submenu)
        g_variant_builder_add(&props, "{sv}", "children-display", g_variant_new_string("submenu"));
    if (item->accelerator) g_variant_builder_add(&props, "{sv}", "shortcut", shortcut(*item->accelerator));
    if (item->kind == ItemKind::icon && item->icon) {
        // The pixels are copied into GBytes, and the pixbuf keeps its own reference to them, so
        // the local reference can be dropped right after the pixbuf is made.
        GBytes* bytes = g_bytes_new(item->icon->rgba.data(), item->icon->rgba.size());
        auto pixbuf = adopt(
            gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(item->icon->width),
                                      static_cast<int>(item->icon->height), static_cast<int>(item->icon->width) * 4));
        g_bytes_unref(bytes);
        gchar* png = nullptr;
        gsize size = 0;
        // icon-data is PNG in dbusmenu, unlike the raw ARGB of IconPixmap. If encoding fails the
        // entry is sent without a picture and the rest of its properties stand.
        if (gdk_pixbuf_save_to_buffer(pixbuf.get(), &png, &size, "png", nullptr, nullptr)) {
            g_variant_builder_add(&props, "{sv}", "icon-data",
                                  g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, png, size, 1));
            // The variant above holds a copy, so the encoder's buffer is freed here.
            g_free(png);
        }
    }
    return g_variant_builder_end(&props);
}

}  // namespace

// One icon on the bus, alive for as long as the TrayPresence that show() returns. GDBus holds a
// plain pointer to it as callback data, so it must stay at one address, and its destructor has to
// withdraw the callbacks before the memory goes.
struct StatusItems::Item final : TrayPresence {
    Item(StatusItems& owner_, TrayIcon& icon_) : owner(owner_), icon(icon_) {}
    ~Item() override {
        // Leaves the list first, so StatusItems::menu_changed cannot reach an icon that is being
        // torn down. An icon that failed halfway through show() was not added yet, and then this
        // erases nothing.
        std::erase(owner.items_, this);
        if (watch != 0) g_bus_unwatch_name(watch);
        if (bus) {
            // Works for a partly built icon too: objects lists just the registrations that
            // succeeded.
            for (guint id : objects) g_dbus_connection_unregister_object(bus.get(), id);
            // The bus drops the names and tells the watcher.
            g_dbus_connection_close_sync(bus.get(), nullptr, nullptr);
        }
    }

    // The New... signals carry no values; they tell the host to read the properties again, which
    // on_get answers from the current TrayIcon. That makes the order plain: change the TrayIcon
    // first, then call update().
    void update() override {
        for (const char* signal : {"NewTitle", "NewIcon", "NewToolTip"})
            emit(kItemPath, "org.kde.StatusNotifierItem", signal, nullptr);
        emit(kItemPath, "org.kde.StatusNotifierItem", "NewStatus", g_variant_new("(s)", status()));
        menu_changed();
    }

    void menu_changed() {
        // The revision must rise before the signal goes out, because GetLayout returns the same
        // counter and the host compares the two to see whether its copy is stale.
        ++revision;
        // Parent 0 is the root, so the host is told to fetch the whole menu again and not one
        // branch.
        emit(kMenuPath, "com.canonical.dbusmenu", "LayoutUpdated", g_variant_new("(ui)", revision, 0));
    }

    // A null destination broadcasts the signal to whoever listens on this connection's names. A
    // floating parameters value is consumed by the call.
    void emit(const char* path, const char* interface, const char* signal, GVariant* parameters) {
        g_dbus_connection_emit_signal(bus.get(), nullptr, path, interface, signal, parameters, nullptr);
    }

    // A hidden icon stays registered and exported and is merely reported as Passive, so showing it
    // again needs no new registration.
    const char* status() const { return icon.visible ? "Active" : "Passive"; }

    // The menu's items numbered depth-first from 1 (0 is the root).
    std::vector<MenuItem*> numbered() {
        // The null in slot 0 stands for the root and makes each index equal to its id. With
        // entries A, B (a submenu holding C) and D, the result is A=1, B=2, C=3, D=4. The pointers
        // go into the live menu, so the list must be rebuilt for each call and not kept; a change
        // of structure shifts the ids, which is why it has to be followed by menu_changed().
        std::vector<MenuItem*> all{nullptr};
        if (icon.menu) {
            // A lambda cannot call itself by name, so it receives itself as the first argument.
            const auto walk = [&](auto&& self, std::vector<MenuItem>& items) -> void {
                for (MenuItem& item : items) {
                    // The parent is numbered before its children, which gives the depth-first
                    // order.
                    all.push_back(&item);
                    self(self, item.items);
                }
            };
            walk(walk, icon.menu->items);
        }
        return all;
    }

    // Builds the (id, properties, children) tuple for one entry and recurses for its children. The
    // id must be a valid index into all, and all must come from the menu as it is now.
    GVariant* layout(const std::vector<MenuItem*>& all, int id, int depth) {
        const MenuItem* item = all[static_cast<size_t>(id)];
        GVariantBuilder children;
        g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
        // Depth 0 gives the entry without children, and 1 adds its direct children. A negative
        // depth such as -1 moves away from 0 at each level, so the recursion runs until the menu
        // itself ends.
        if (depth != 0) {
            // The root takes its children from the icon's menu; an icon without a menu yields an
            // empty list.
            const std::vector<MenuItem>* list = item ? &item->items : (icon.menu ? &icon.menu->items : nullptr);
            if (list != nullptr) {
                for (const MenuItem& child : *list) {
                    // The child's id is looked up by address in the same numbering, so the ids
                    // sent here are those that chosen() resolves later.
                    const auto at = std::find(all.begin(), all.end(), &child) - all.begin();
                    g_variant_builder_add(&children, "v", layout(all, static_cast<int>(at), depth - 1));
                }
            }
        }
        return g_variant_new("(i@a{sv}av)", id, item_properties(item), &children);
    }

    GVariant* property(const gchar* name) {
        const std::string_view n = name;
        if (n == "Category") return g_variant_new_string("ApplicationStatus");
        if (n == "Id") return g_variant_new_string(icon.id.c_str());
        if (n == "Title") return g_variant_new_string(icon.title.c_str());
        if (n == "Status") return g_variant_new_string(status());
        if (n == "WindowId") return g_variant_new_int32(0);
        // The icon's own picture comes first, then the application's default icon, and with
        // neither an empty list.
        if (n == "IconPixmap") {
            if (icon.icon) return pixmaps(icon.icon->rgba.data(), icon.icon->width, icon.icon->height);
            const auto& fallback = owner.backend_.shell().context.default_icon();
            if (fallback) return pixmaps(fallback->rgba.data(), fallback->width, fallback->height);
            return pixmaps(nullptr, 0, 0);
        }
        // There is no overlay or attention picture, yet both properties are declared, so they are
        // answered with an empty list of the declared type.
        if (n == "OverlayIconPixmap" || n == "AttentionIconPixmap") return pixmaps(nullptr, 0, 0);
        // The tuple holds an icon name, pictures, a title and a text. The tooltip goes in as the
        // title and the other three stay empty.
        if (n == "ToolTip") return g_variant_new("(s@a(iiay)ss)", "", pixmaps(nullptr, 0, 0), icon.tooltip.c_str(), "");
        // Without a menu this stays false even if menu_on_left_click is set, so the host is not
        // told to open a menu that does not exist.
        if (n == "ItemIsMenu") return g_variant_new_boolean(icon.menu && icon.menu_on_left_click);
        if (n == "Menu") return g_variant_new_object_path(kMenuPath);
        if (n == "Version") return g_variant_new_uint32(3);
        if (n == "TextDirection") return g_variant_new_string("ltr");
        if (n == "IconThemePath") return g_variant_new_strv(nullptr, 0);
        return g_variant_new_string(n == "Status" ? "normal" : "");
    }

    void clicked(const char* button, int x, int y) {
        const bool left = std::string_view(button) == "left";
        const gint64 now = g_get_monotonic_time();
        // Stays at 400 ms if the setting cannot be read.
        int interval = 400;
        g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &interval, nullptr);
        // The clock counts microseconds and the setting milliseconds, hence the factor 1000. With
        // 400 ms, left clicks at 1,000,000 and 1,300,000 are 300,000 apart, under 400,000, so the
        // second one is a double-click; the first was already sent as a click.
        const bool twice = left && now - last_left < gint64{interval} * 1000;
        // Clearing the time after a double-click makes a quick third click start a new pair
        // instead of counting as another double-click.
        if (left) last_left = twice ? 0 : now;
        owner.backend_.events().emit_to(icon.window, "vireo://tray",
                                        Json{{"id", icon.id},
                                             {"type", twice ? "double-click" : "click"},
                                             {"button", button},
                                             {"position", {{"x", x}, {"y", y}}}});
    }

    // Resolves a clicked id against the menu as it is now and passes the entry on to item_chosen.
    void chosen(int id) {
        auto all = numbered();
        // Ids come from another process, so they are checked before indexing. Id 0 is refused as
        // well, because slot 0 is the null root.
        if (id <= 0 || static_cast<size_t>(id) >= all.size() || !icon.menu) return;
        MenuItem& item = *all[static_cast<size_t>(id)];
        // The host may send a click for an entry it should not offer, such as one disabled since
        // it last fetched the layout.
        if (!item.enabled || item.kind == ItemKind::separator || item.kind == ItemKind::submenu) return;
        // The last argument is the new check state: an entry that is checked now is passed on as
        // unchecked.
        item_chosen(owner.backend_, icon.menu, item, icon.window, !item.checked);
    }

    static void on_call(GDBusConnection*, const gchar*, const gchar* path, const gchar*, const gchar* method,
                        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
        auto* self = static_cast<Item*>(data);
        // Stays null for methods without a result, which GDBus sends as an empty reply. The
        // invocation is answered after the guard, so the caller is not left waiting for its
        // timeout.
        GVariant* reply = nullptr;
        self->owner.backend_.guard([&] { reply = self->call(path, method, parameters); });
        g_dbus_method_invocation_return_value(invocation, reply);
    }

    GVariant* call(std::string_view path, std::string_view method, GVariant* parameters) {
        // GDBus has already checked the method and its argument types against the introspection
        // data, so the g_variant_get formats below can rely on them.
        if (path == kItemPath) {
            gint32 x = 0, y = 0;
            // Scroll fails this test and is acknowledged without an event.
            if (method == "Activate" || method == "SecondaryActivate" || method == "ContextMenu") {
                g_variant_get(parameters, "(ii)", &x, &y);
                clicked(method == "Activate" ? "left" : method == "ContextMenu" ? "right" : "middle", x, y);
            }
            return nullptr;
        }
        if (method == "GetLayout") {
            gint32 parent = 0, depth = -1;
            // The null skips the list of wanted property names, so the reply carries the full set
            // for each entry.
            g_variant_get(parameters, "(ii@as)", &parent, &depth, nullptr);
            auto all = numbered();
            // An unknown parent is answered with the root's layout, which also keeps the index
            // used in layout() in range.
            if (parent < 0 || static_cast<size_t>(parent) >= all.size()) parent = 0;
            return g_variant_new("(u@(ia{sv}av))", revision, layout(all, parent, depth));
        }
        if (method == "GetGroupProperties") {
            GVariant* ids = g_variant_get_child_value(parameters, 0);
            auto all = numbered();
            GVariantBuilder out;
            g_variant_builder_init(&out, G_VARIANT_TYPE("a(ia{sv})"));
            gsize count = 0;
            // The values point into ids, so ids may be released after the loop and not before.
            const auto* values = static_cast<const gint32*>(g_variant_get_fixed_array(ids, &count, sizeof(gint32)));
            for (gsize i = 0; i < count; ++i)
                if (values[i] >= 0 && static_cast<size_t>(values[i]) < all.size())
                    g_variant_builder_add(&out, "(i@a{sv})", values[i],
                                          item_properties(all[static_cast<size_t>(values[i])]));
            g_variant_unref(ids);
            return g_variant_new("(@a(ia{sv}))", g_variant_builder_end(&out));
        }
        if (method == "GetProperty") {
            gint32 id = 0;
            const gchar* name = nullptr;
            // The & borrows the string from parameters, so name needs no free and must not outlive
            // this call.
            g_variant_get(parameters, "(i&s)", &id, &name);
            auto all = numbered();
            GVariant* value = nullptr;
            if (id >= 0 && static_cast<size_t>(id) < all.size()) {
                GVariant* props = item_properties(all[static_cast<size_t>(id)]);
                value = g_variant_lookup_value(props, name, nullptr);
                // The looked-up value has its own reference, so the dictionary can go. It is still
                // floating here, and sinking it first turns that into a reference to release.
                g_variant_unref(g_variant_ref_sink(props));
            }
            return g_variant_new("(v)", value ? value : g_variant_new_string(""));
        }
        if (method == "Event") {
            gint32 id = 0;
            const gchar* event = nullptr;
            g_variant_get(parameters, "(i&svu)", &id, &event, nullptr, nullptr);
            // Other events, such as hovering or opening a submenu, are accepted and have no
            // effect.
            if (std::string_view(event) == "clicked") chosen(id);
            return nullptr;
        }
        if (method == "EventGroup") {
            GVariantIter* events = nullptr;
            g_variant_get(parameters, "(a(isvu))", &events);
            gint32 id = 0;
            const gchar* event = nullptr;
            // The clicks are handled in the order they were sent, and chosen() numbers the menu
            // afresh for each one.
            while (g_variant_iter_next(events, "(i&svu)", &id, &event, nullptr, nullptr))
                if (std::string_view(event) == "clicked") chosen(id);
            g_variant_iter_free(events);
            return g_variant_new("(@ai)", g_variant_new_fixed_array(G_VARIANT_TYPE_INT32, nullptr, 0, sizeof(gint32)));
        }
        // No update is needed before showing, because changes are announced by LayoutUpdated when
        // they happen.
        if (method == "AboutToShow") return g_variant_new("(b)", FALSE);
        if (method == "AboutToShowGroup") {
            GVariant* none = g_variant_new_fixed_array(G_VARIANT_TYPE_INT32, nullptr, 0, sizeof(gint32));
            return g_variant_new("(@ai@ai)", none,
                                 g_variant_new_fixed_array(G_VARIANT_TYPE_INT32, nullptr, 0, sizeof(gint32)));
        }
        return nullptr;
    }

    static GVariant* on_get(GDBusConnection*, const gchar*, const gchar* path, const gchar*, const gchar* name,
                            GError**, gpointer data) {
        auto* self = static_cast<Item*>(data);
        // Both interfaces have a Status property, but property() sees the name alone and would
        // answer with the icon's Active or Passive. The menu's Status is therefore settled here by
        // path.
        if (std::string_view(path) == kMenuPath && std::string_view(name) == "Status")
            return g_variant_new_string("normal");
        return self->property(name);
    }

    // Registers the item each time the watcher appears (at once when it is there).
    static void on_watcher(GDBusConnection* connection, const gchar*, const gchar*, gpointer data) {
        auto* self = static_cast<Item*>(data);
        // The call does not wait, and its outcome is not looked at. A watcher that restarts has
        // forgotten its items, so this must run on each appearance and not just the first.
        g_dbus_connection_call(connection, kWatcher, "/StatusNotifierWatcher", kWatcher, "RegisterStatusNotifierItem",
                               g_variant_new("(s)", self->name.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                               nullptr, nullptr);
    }

    // Must outlive the item, whose destructor reaches into owner.items_.
    StatusItems& owner;
    // Borrowed, not copied: the callbacks read the icon's current values, so the TrayIcon must
    // outlive this object.
    TrayIcon& icon;
    ObjectPtr<GDBusConnection> bus;
    std::vector<guint> objects;
    guint watch = 0;
    std::string name;
    guint32 revision = 1;
    // Monotonic time in microseconds of a left click that could still become a double-click; 0
    // when there is none.
    gint64 last_left = 0;
};

StatusItems::StatusItems(Backend& backend) : backend_(backend) {}
// items_ holds plain pointers and owns nothing. The icons belong to the callers of show() and must
// be gone before this object.
StatusItems::~StatusItems() = default;

// Puts the icon on the bus in a fixed order: connect, check for a watcher, export both objects,
// take the name, then watch for the watcher. By the time a host hears the name, its calls find the
// objects in place.
Result<std::unique_ptr<TrayPresence>> StatusItems::show(TrayIcon& icon) {
    // GLib wants this null at the start of each call. It holds here because each failure returns
    // before raw is used again, while error takes over the message and frees it.
    GError* raw = nullptr;
    GCharPtr address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
    ErrorPtr error(raw);
    if (!address) return fail(std::string("no session bus for the tray icon: ") + (error ? error->message : "unknown"));
    // The message bus flag makes GDBus greet the bus and obtain a unique name, without which the
    // calls below could not be made.
    const auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                         G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    // A private connection and not the process's shared one: the object paths are fixed, and a
    // second icon could not export the same interface at the same path on one connection. Closing
    // it later also disturbs nobody else.
    auto bus = adopt(g_dbus_connection_new_for_address_sync(address.get(), flags, nullptr, nullptr, &raw));
    error.reset(raw);
    if (!bus) return fail(std::string("cannot connect to the session bus: ") + (error ? error->message : "unknown"));
    g_dbus_connection_set_exit_on_close(bus.get(), FALSE);
    VariantPtr owned(g_dbus_connection_call_sync(bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                 "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", kWatcher),
                                                 G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &raw));
    error.reset(raw);
    gboolean present = FALSE;
    if (owned) g_variant_get(owned.get(), "(b)", &present);
    // A failed query leaves present at FALSE and so counts as having no notification area.
    if (!present) {
        // No Item exists yet whose destructor would close the connection, so it is closed here.
        g_dbus_connection_close_sync(bus.get(), nullptr, nullptr);
        return fail(
            "the desktop has no notification area: nothing owns org.kde.StatusNotifierWatcher on the session bus");
    }
    auto item = std::make_unique<Item>(*this, icon);
    item->bus = std::move(bus);
    // The counter tells apart several icons of one process: with pid 4120 and next_ at 2 the name
    // ends in "-4120-2". It is kept in the item because on_watcher sends it again later.
    item->name = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(next_++);
    // There is no setter because each property is declared read-only.
    static const GDBusInterfaceVTable vtable{Item::on_call, Item::on_get, nullptr, {}};
    GDBusNodeInfo* node = interfaces();
    for (auto [path, interface] : {std::pair{kItemPath, node->interfaces[0]}, {kMenuPath, node->interfaces[1]}}) {
        const guint id = g_dbus_connection_register_object(item->bus.get(), path, interface, &vtable, item.get(),
                                                           nullptr, &raw);
        error.reset(raw);
        // Returning destroys item, and its destructor withdraws what was registered so far and
        // closes the connection.
        if (id == 0) return fail(std::string("cannot export the tray icon: ") + (error ? error->message : "unknown"));
        item->objects.push_back(id);
    }
    // DBUS_NAME_FLAG_DO_NOT_QUEUE; the name is this process's own.
    VariantPtr named(g_dbus_connection_call_sync(item->bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                 "org.freedesktop.DBus", "RequestName",
                                                 g_variant_new("(su)", item->name.c_str(), 4u), G_VARIANT_TYPE("(u)"),
                                                 G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &raw));
    error.reset(raw);
    if (!named) return fail(std::string("cannot name the tray icon: ") + (error ? error->message : "unknown"));
    // Comes last because on_watcher hands out the name, which must be owned and served by then.
    // Nothing is done when the watcher vanishes; its next appearance registers the icon again.
    item->watch = g_bus_watch_name_on_connection(item->bus.get(), kWatcher, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                 Item::on_watcher, nullptr, item.get(), nullptr);
    // Added once nothing can fail any more, so menu_changed does not meet an icon that is only
    // half set up.
    items_.push_back(item.get());
    return std::unique_ptr<TrayPresence>(std::move(item));
}

void StatusItems::menu_changed(const Menu& menu) {
    // Menus are compared by address, so each icon that shares this very menu is told, and an icon
    // without a menu does not match.
    for (Item* item : items_)
        if (item->icon.menu.get() == &menu) item->menu_changed();
}

}  // namespace vireo::gtk
