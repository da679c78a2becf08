// Page notifications on the desktop: each one a Notify call to the session
// bus's notification service, with the app's name and icon; the service's
// ActionInvoked (the default action) clicks it and brings its window to the
// front, with the token of the service's ActivationToken signal when it sent
// one (needed on Wayland), NotificationClosed closes it for the page, and a page that closes
// one closes it on the desktop too. Without a service it is closed at once.
// Titles and bodies are cut (core/browser/notification_text.hpp) so that no
// page can send a message too big for the bus.
//   freedesktop.org desktop notifications: org.freedesktop.Notifications on the session bus
#include <cstdio>
#include <map>
#include <memory>

#include "core/desktop/activation.hpp"
#include "backend.hpp"
#include "core/browser/notification_text.hpp"

namespace vireo::gtk {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";

// A weak reference to a view: the notification may outlive its window.
class WeakView {
public:
    explicit WeakView(WebKitWebView* view) { g_weak_ref_init(&ref_, view); }
    ~WeakView() { g_weak_ref_clear(&ref_); }
    WeakView(const WeakView&) = delete;
    WeakView& operator=(const WeakView&) = delete;
    ObjectPtr<WebKitWebView> get() {
        return ObjectPtr<WebKitWebView>(static_cast<WebKitWebView*>(g_weak_ref_get(&ref_)));
    }

private:
    GWeakRef ref_;
};

struct Shown {
    ObjectPtr<WebKitNotification> notification;
    std::unique_ptr<WeakView> view;
    std::string activation_token;  // from the service's ActivationToken, sent before ActionInvoked
};

class Desktop {
public:
    void show(Backend& backend, WebKitWebView* view, WebKitNotification* notification);

private:
    struct Pending;
    bool connect();
    void send(std::unique_ptr<Pending> pending);
    void on_signal(const char* name, GVariant* parameters);
    void forget(WebKitNotification* notification);

    Backend* backend_ = nullptr;
    ObjectPtr<GDBusConnection> bus_;
    std::optional<bool> body_markup_;  // the service reads markup in bodies
    std::map<uint32_t, Shown> shown_;  // by the service's id
};

Desktop& desktop() {
    static Desktop instance;
    return instance;
}

// A notification on its way to the service.
struct Desktop::Pending {
    ObjectPtr<WebKitNotification> notification;
    std::unique_ptr<WeakView> view;
    bool closed = false;  // the page closed it before the service answered
    gulong closed_handler = 0;
};

bool Desktop::connect() {
    if (bus_ && !g_dbus_connection_is_closed(bus_.get())) return true;
    // A connection the bus dropped takes its notifications with it; the next
    // one is sent on a new connection.
    shown_.clear();
    GError* raw = nullptr;
    bus_ = adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
    ErrorPtr error(raw);
    if (!bus_) return false;
    // A dropped connection must not end the program.
    g_dbus_connection_set_exit_on_close(bus_.get(), FALSE);
    for (const char* name : {"ActivationToken", "ActionInvoked", "NotificationClosed"}) {
        g_dbus_connection_signal_subscribe(
            bus_.get(), kService, kService, name, kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
            +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal, GVariant* parameters,
                gpointer self) { static_cast<Desktop*>(self)->on_signal(signal, parameters); },
            this, nullptr);
    }
    return true;
}

void Desktop::show(Backend& backend, WebKitWebView* view, WebKitNotification* notification) {
    backend_ = &backend;
    auto pending = std::make_unique<Pending>(Pending{retain(notification), std::make_unique<WeakView>(view)});
    if (!connect()) return webkit_notification_close(notification);
    if (body_markup_) return send(std::move(pending));
    // Once per run: whether bodies are read as markup, so page text can be
    // escaped to stay text.
    g_dbus_connection_call(
        bus_.get(), kService, kPath, kService, "GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
            Desktop& self = desktop();
            VariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr));
            if (!reply) return self.backend_->guard([&] { webkit_notification_close(pending->notification.get()); });
            if (!self.body_markup_) {
                // The strings point into the reply, which outlives them.
                VariantPtr list(g_variant_get_child_value(reply.get(), 0));
                std::unique_ptr<const gchar*, decltype(&g_free)> caps(g_variant_get_strv(list.get(), nullptr), g_free);
                self.body_markup_ = g_strv_contains(caps.get(), "body-markup");
            }
            self.backend_->guard([&] { self.send(std::move(pending)); });
        },
        pending.release());
}

GVariant* icon_hint(const Icon& icon) {
    // image-data: (iiibiiay) width, height, rowstride, alpha, bits, channels, pixels.
    GVariant* pixels = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, icon.rgba.data(), icon.rgba.size(), 1);
    return g_variant_new("(iiibii@ay)", static_cast<gint32>(icon.width), static_cast<gint32>(icon.height),
                         static_cast<gint32>(icon.width * 4), TRUE, 8, 4, pixels);
}

void Desktop::send(std::unique_ptr<Pending> pending) {
    WebKitNotification* notification = pending->notification.get();
    const Context& context = backend_->shell().context;
    const std::string app = context.config().product_name.value_or(context.config().identifier);
    const char* raw_body = webkit_notification_get_body(notification);
    const std::string body = notification_text(raw_body != nullptr ? raw_body : "", kNotificationBodyBytes);
    // Page text stays text: escaped where the service would read markup.
    GCharPtr escaped(*body_markup_ ? g_markup_escape_text(body.c_str(), -1) : g_strdup(body.c_str()));

    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(context.config().identifier.c_str()));
    if (auto icon = context.default_icon(); icon && icon->valid())
        g_variant_builder_add(&hints, "{sv}", "image-data", icon_hint(*icon));
    const gchar* actions[] = {"default", "Open", nullptr};
    const char* raw_title = webkit_notification_get_title(notification);
    const std::string title = notification_text(raw_title != nullptr ? raw_title : "", kNotificationTitleBytes);
    GVariant* args = g_variant_new("(susss^as@a{sv}i)", app.c_str(), 0u, context.config().identifier.c_str(),
                                   title.c_str(), escaped.get(), actions, g_variant_builder_end(&hints), -1);
    // A page that closes it before the service has answered.
    pending->closed_handler = g_signal_connect(
        notification, "closed",
        G_CALLBACK(+[](WebKitNotification*, gpointer p) { static_cast<Pending*>(p)->closed = true; }), pending.get());
    g_dbus_connection_call(
        bus_.get(), kService, kPath, kService, "Notify", args, G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1,
        nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
            Desktop& self = desktop();
            WebKitNotification* notification = pending->notification.get();
            g_signal_handler_disconnect(notification, pending->closed_handler);
            VariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr));
            self.backend_->guard([&] {
                if (!reply) return webkit_notification_close(notification);
                uint32_t id = 0;
                g_variant_get(reply.get(), "(u)", &id);
                if (pending->closed) {
                    g_dbus_connection_call(self.bus_.get(), kService, kPath, kService, "CloseNotification",
                                           g_variant_new("(u)", id), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                                           nullptr, nullptr);
                    return;
                }
                self.shown_[id] = Shown{std::move(pending->notification), std::move(pending->view), {}};
                // The page closing it takes it off the desktop.
                g_signal_connect(notification, "closed",
                                 G_CALLBACK(+[](WebKitNotification* n, gpointer) { desktop().forget(n); }), nullptr);
            });
        },
        pending.release());
}

void Desktop::forget(WebKitNotification* notification) {
    for (auto it = shown_.begin(); it != shown_.end(); ++it) {
        if (it->second.notification.get() != notification) continue;
        const uint32_t id = it->first;
        shown_.erase(it);
        g_dbus_connection_call(bus_.get(), kService, kPath, kService, "CloseNotification", g_variant_new("(u)", id),
                               nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
        return;
    }
}

void Desktop::on_signal(const char* name, GVariant* parameters) {
    uint32_t id = 0;
    g_variant_get_child(parameters, 0, "u", &id);
    auto it = shown_.find(id);
    if (it == shown_.end()) return;
    backend_->guard([&] {
        if (g_strcmp0(name, "ActivationToken") == 0) {
            // The token the compositor gave the service for the click that
            // follows (Desktop Notifications 1.2), for raising the window.
            const char* token = nullptr;
            g_variant_get_child(parameters, 1, "&s", &token);
            it->second.activation_token = usable_activation_token(token) ? token : "";
            return;
        }
        if (g_strcmp0(name, "ActionInvoked") == 0) {
            // The default action (a click on the notification) is the only one offered.
            webkit_notification_clicked(it->second.notification.get());
            if (auto view = it->second.view->get()) {
                GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view.get()));
                if (GTK_IS_WINDOW(toplevel)) present_window(toplevel, it->second.activation_token);
            }
            return;
        }
        // Closed on the desktop: forgotten first, so closing it for the page
        // does not close it on the desktop again.
        Shown closed = std::move(it->second);
        shown_.erase(it);
        webkit_notification_close(closed.notification.get());
    });
}

gboolean on_show(WebKitWebView* view, WebKitNotification* notification, gpointer self) {
    auto* backend = static_cast<Backend*>(self);
    backend->guard([&] {
        // Sent under the app's name only for a site the person allowed: the
        // site of the document the view shows.
        if (!may_notify(view)) return webkit_notification_close(notification);
        desktop().show(*backend, view, notification);
    });
    return TRUE;
}

}  // namespace

void show_notifications(Backend& backend, WebKitWebView* view) {
    g_signal_connect(view, "show-notification", G_CALLBACK(on_show), &backend);
}

}  // namespace vireo::gtk
