#include "notification_service.hpp"

#include <gio/gio.h>

#include <future>
#include <mutex>
#include <thread>

namespace e2e {
namespace {

constexpr const char* kName = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>)";

}  // namespace

struct NotificationService::State {
    mutable std::mutex mutex;
    std::vector<Notice> notices;
    std::vector<uint32_t> closed;
    uint32_t next_id = 1;
    bool ready = false;
    GDBusConnection* bus = nullptr;
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    std::thread thread;

    void emit(const char* signal, GVariant* args) {
        g_dbus_connection_emit_signal(bus, nullptr, kPath, kName, signal, args, nullptr);
        g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    }

    static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
        auto* self = static_cast<State*>(data);
        const std::string name = method;
        if (name == "GetCapabilities") {
            const gchar* caps[] = {"actions", "body", "body-markup", nullptr};
            return g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
        }
        if (name == "GetServerInformation") {
            return g_dbus_method_invocation_return_value(invocation,
                                                         g_variant_new("(ssss)", "e2e", "vireo", "1", "1.2"));
        }
        if (name == "CloseNotification") {
            uint32_t id = 0;
            g_variant_get(parameters, "(u)", &id);
            {
                std::lock_guard lock(self->mutex);
                self->closed.push_back(id);
            }
            g_dbus_method_invocation_return_value(invocation, nullptr);
            self->emit("NotificationClosed", g_variant_new("(uu)", id, 3u));
            return;
        }
        // Notify
        const gchar *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
        guint32 replaces = 0;
        gint32 timeout = 0;
        GVariantIter* actions = nullptr;
        GVariantIter* hints = nullptr;
        g_variant_get(parameters, "(&su&s&s&sasa{sv}i)", &app, &replaces, &icon, &summary, &body, &actions, &hints,
                      &timeout);
        Notice notice{0, app, icon, summary, body, {}, {}};
        const gchar* action = nullptr;
        while (g_variant_iter_next(actions, "&s", &action)) notice.actions.emplace_back(action);
        const gchar* hint = nullptr;
        GVariant* value = nullptr;
        while (g_variant_iter_next(hints, "{&sv}", &hint, &value)) {
            notice.hints.emplace_back(hint);
            g_variant_unref(value);
        }
        g_variant_iter_free(actions);
        g_variant_iter_free(hints);
        {
            std::lock_guard lock(self->mutex);
            notice.id = self->next_id++;
            self->notices.push_back(notice);
        }
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", notice.id));
    }

    // Runs on the service thread: connects, exports the object, takes the
    // name, reports readiness, then serves until the loop quits.
    void serve(const std::string& address, std::promise<bool> started) {
        g_main_context_push_thread_default(context);
        auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                       G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
        bus = g_dbus_connection_new_for_address_sync(address.c_str(), flags, nullptr, nullptr, nullptr);
        if (bus == nullptr) {
            started.set_value(false);
            g_main_context_pop_thread_default(context);
            return;
        }
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterface, nullptr);
        static const GDBusInterfaceVTable vtable{on_call, nullptr, nullptr, {}};
        guint object = g_dbus_connection_register_object(bus, kPath, node->interfaces[0], &vtable, this, nullptr,
                                                         nullptr);
        // DBUS_NAME_FLAG_DO_NOT_QUEUE; reply 1 is "primary owner".
        GVariant* reply = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", kName, 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        guint32 result = 0;
        if (reply != nullptr) {
            g_variant_get(reply, "(u)", &result);
            g_variant_unref(reply);
        }
        const bool owned = object != 0 && result == 1;
        started.set_value(owned);
        if (owned) g_main_loop_run(loop);
        if (object != 0) g_dbus_connection_unregister_object(bus, object);
        g_dbus_connection_close_sync(bus, nullptr, nullptr);
        g_dbus_node_info_unref(node);
        g_main_context_pop_thread_default(context);
    }
};

NotificationService::NotificationService(const std::string& address) : state_(std::make_unique<State>()) {
    state_->context = g_main_context_new();
    state_->loop = g_main_loop_new(state_->context, FALSE);
    std::promise<bool> started;
    auto result = started.get_future();
    state_->thread = std::thread(&State::serve, state_.get(), address, std::move(started));
    state_->ready = result.wait_for(10s) == std::future_status::ready && result.get();
}

NotificationService::~NotificationService() {
    // A source on the loop's context quits it once it runs, also when the
    // loop has not started yet.
    GSource* quit = g_idle_source_new();
    g_source_set_callback(
        quit,
        [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        },
        state_->loop, nullptr);
    g_source_attach(quit, state_->context);
    g_source_unref(quit);
    if (state_->thread.joinable()) state_->thread.join();
    if (state_->bus != nullptr) g_object_unref(state_->bus);
    g_main_loop_unref(state_->loop);
    g_main_context_unref(state_->context);
}

bool NotificationService::ready() const noexcept { return state_->ready; }

std::vector<NotificationService::Notice> NotificationService::notices() const {
    std::lock_guard lock(state_->mutex);
    return state_->notices;
}

std::vector<uint32_t> NotificationService::closed_by_client() const {
    std::lock_guard lock(state_->mutex);
    return state_->closed;
}

bool NotificationService::wait_notices(size_t count, std::chrono::milliseconds timeout) const {
    return wait_until([&] { return notices().size() >= count; }, timeout);
}

void NotificationService::click(uint32_t id) { state_->emit("ActionInvoked", g_variant_new("(us)", id, "default")); }

void NotificationService::dismiss(uint32_t id) { state_->emit("NotificationClosed", g_variant_new("(uu)", id, 2u)); }

}  // namespace e2e
