// The colour scheme pages are shown follows the desktop's: the settings
// portal's appearance "color-scheme", read at start and followed on
// SettingChanged, sets GTK's dark preference, which the engine reports to
// pages as prefers-color-scheme. Only when no window sets `theme` (GTK has
// one dark preference per process); with no bus or portal nothing changes.
// https://flatpak.github.io/xdg-desktop-portal/docs/doc-org.freedesktop.portal.Settings.html
#include <optional>

#include "core/desktop/color_scheme.hpp"
#include "backend.hpp"

namespace vireo::gtk {
namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";
constexpr const char* kAppearance = "org.freedesktop.appearance";
constexpr const char* kColorScheme = "color-scheme";

struct Follower {
    Backend* backend = nullptr;
    ObjectPtr<GDBusConnection> bus;
    bool toolkit_default = false;  // GTK's dark preference before the desktop was asked
    bool changed = false;          // a SettingChanged came: newer than the answer to the read
};

Follower& follower() {
    static Follower instance;
    return instance;
}

// The number inside a setting's value; Read wraps it in one more variant.
std::optional<uint32_t> number(GVariant* value) {
    VariantPtr held(g_variant_ref(value));
    while (g_variant_is_of_type(held.get(), G_VARIANT_TYPE_VARIANT)) held.reset(g_variant_get_variant(held.get()));
    if (!g_variant_is_of_type(held.get(), G_VARIANT_TYPE_UINT32)) return std::nullopt;
    return g_variant_get_uint32(held.get());
}

void apply(const char* name_space, const char* key, GVariant* value) {
    const std::optional<ColorScheme> scheme = desktop_color_scheme(name_space, key, number(value));
    if (!scheme) return;
    // Set only when it changes: each set notifies, and windows report a
    // notification as a theme change.
    const gboolean dark = prefer_dark(*scheme, follower().toolkit_default) ? TRUE : FALSE;
    gboolean now = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &now, nullptr);
    if ((now != FALSE) != (dark != FALSE))
        g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark, nullptr);
}

void on_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                gpointer) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
    follower().backend->guard([&] {
        const gchar *name_space = nullptr, *key = nullptr;
        GVariant* raw = nullptr;
        g_variant_get(parameters, "(&s&sv)", &name_space, &key, &raw);
        VariantPtr value(raw);
        if (g_strcmp0(name_space, kAppearance) == 0 && g_strcmp0(key, kColorScheme) == 0) follower().changed = true;
        apply(name_space, key, value.get());
    });
}

void read(const char* method);

void on_read(GObject* source, GAsyncResult* result, gpointer method) {
    GError* raw = nullptr;
    VariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw));
    ErrorPtr error(raw);
    // Portals before version 2 have only Read.
    if (!reply && g_strcmp0(static_cast<const char*>(method), "ReadOne") == 0 &&
        g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD))
        return read("Read");
    if (!reply || follower().changed) return;
    follower().backend->guard([&] {
        VariantPtr value(g_variant_get_child_value(reply.get(), 0));
        apply(kAppearance, kColorScheme, value.get());
    });
}

void read(const char* method) {
    g_dbus_connection_call(follower().bus.get(), kPortal, kPortalPath, kSettings, method,
                           g_variant_new("(ss)", kAppearance, kColorScheme), G_VARIANT_TYPE("(v)"),
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_read, const_cast<char*>(method));
}

}  // namespace

void follow_desktop_color_scheme(Backend& backend) {
    Follower& f = follower();
    if (f.backend != nullptr) return;
    f.backend = &backend;
    for (const WindowConfig& window : backend.shell().context.config().app.windows)
        if (window.theme) return;
    if (!session_bus_configured()) return;
    GError* raw = nullptr;
    f.bus = adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
    ErrorPtr error(raw);
    if (!f.bus) return;
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    f.toolkit_default = dark != FALSE;
    // Subscribed before reading, so a change in between is not lost; the
    // answer and the signals come on the main thread.
    g_dbus_connection_signal_subscribe(f.bus.get(), kPortal, kSettings, "SettingChanged", kPortalPath, kAppearance,
                                       G_DBUS_SIGNAL_FLAGS_NONE, on_changed, nullptr, nullptr);
    read("ReadOne");
}

}  // namespace vireo::gtk
