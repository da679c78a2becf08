#include "session_bus.hpp"

#include <gio/gio.h>

#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace e2e {

SessionBus::SessionBus() {
    const std::string config = std::string(VIREO_E2E_FIXTURES) + "/session-bus.conf";
    daemon_ = std::make_unique<Process>(
        std::vector<std::string>{"dbus-daemon", "--config-file=" + config, "--nofork", "--print-address=1"});
    auto line = daemon_->read_line(10s);
    if (!line || line->empty())
        throw std::runtime_error("dbus-daemon gave no address within 10 s; stderr: " + daemon_->stderr_text());
    address_ = *line;
}

namespace {

constexpr const char* kInterface = R"(<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowFolders"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
    <method name="ShowItems"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
    <method name="ShowItemProperties"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
  </interface>
</node>)";

}  // namespace

struct FileManagerService::State {
    mutable std::mutex mutex;
    std::vector<Call> calls;
    bool ready = false;
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    std::thread thread;

    static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
        auto* self = static_cast<State*>(data);
        Call call{method, {}};
        GVariant* uris = g_variant_get_child_value(parameters, 0);
        gsize count = 0;
        const gchar** strv = g_variant_get_strv(uris, &count);
        for (gsize i = 0; i < count; ++i) call.uris.emplace_back(strv[i]);
        g_free(strv);
        g_variant_unref(uris);
        {
            std::lock_guard lock(self->mutex);
            self->calls.push_back(std::move(call));
        }
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    // Runs on the service thread: connects, exports the object, takes the
    // name, reports readiness, then serves until the loop quits.
    void serve(const std::string& address, std::promise<bool> started) {
        g_main_context_push_thread_default(context);
        GError* error = nullptr;
        auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                       G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
        GDBusConnection* bus = g_dbus_connection_new_for_address_sync(address.c_str(), flags, nullptr, nullptr, &error);
        bool owned = false;
        if (bus != nullptr) {
            GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterface, nullptr);
            static const GDBusInterfaceVTable vtable{on_call, nullptr, nullptr, {}};
            guint object = g_dbus_connection_register_object(bus, "/org/freedesktop/FileManager1", node->interfaces[0],
                                                             &vtable, this, nullptr, nullptr);
            // DBUS_NAME_FLAG_DO_NOT_QUEUE; reply 1 is "primary owner".
            GVariant* reply = g_dbus_connection_call_sync(
                bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                g_variant_new("(su)", "org.freedesktop.FileManager1", 4u), G_VARIANT_TYPE("(u)"),
                G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
            if (reply != nullptr) {
                guint32 result = 0;
                g_variant_get(reply, "(u)", &result);
                owned = object != 0 && result == 1;
                g_variant_unref(reply);
            }
            started.set_value(owned);
            if (owned) g_main_loop_run(loop);
            if (object != 0) g_dbus_connection_unregister_object(bus, object);
            g_dbus_connection_close_sync(bus, nullptr, nullptr);
            g_object_unref(bus);
            g_dbus_node_info_unref(node);
        } else {
            g_error_free(error);
            started.set_value(false);
        }
        g_main_context_pop_thread_default(context);
    }
};

FileManagerService::FileManagerService(const std::string& address) : state_(std::make_unique<State>()) {
    state_->context = g_main_context_new();
    state_->loop = g_main_loop_new(state_->context, FALSE);
    std::promise<bool> started;
    auto result = started.get_future();
    state_->thread = std::thread(&State::serve, state_.get(), address, std::move(started));
    state_->ready = result.wait_for(10s) == std::future_status::ready && result.get();
}

FileManagerService::~FileManagerService() {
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
    g_main_loop_unref(state_->loop);
    g_main_context_unref(state_->context);
}

bool FileManagerService::ready() const noexcept { return state_->ready; }

std::vector<FileManagerService::Call> FileManagerService::calls() const {
    std::lock_guard lock(state_->mutex);
    return state_->calls;
}

}  // namespace e2e
