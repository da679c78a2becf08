/*
 * Serves one D-Bus object from a thread with its own GLib main loop, so method calls are answered
 * while the test's thread is busy or blocked. The constructor starts the thread and waits until
 * serve has connected, exported the object and claimed the name, or has failed. The connection and
 * interface name are set on that thread before it reports back, and emit uses them afterwards from
 * the caller's thread. The destructor stops the loop, joins the thread and then releases what they
 * shared.
 */
#include "bus_service.hpp"

#include <chrono>
#include <future>

namespace e2e {

// on_call runs on the service thread, so whatever data points to must cope with that and stay
// alive until this object is destroyed.
BusService::BusService(const std::string& address, const char* name, const char* path, const char* xml,
                       GDBusInterfaceMethodCallFunc on_call, void* data)
    : name_(name), path_(path) {
    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, FALSE);
    std::promise<bool> started;
    auto result = started.get_future();
    thread_ = std::thread(&BusService::serve, this, address, xml, on_call, data, std::move(started));
    // A timeout or a false result both leave the service not ready. The && keeps get() from
    // blocking when the wait has run out.
    ready_ = result.wait_for(std::chrono::seconds(10)) == std::future_status::ready && result.get();
}

BusService::~BusService() {
    // A source on the loop's context quits it once it runs, also when the
    // loop has not started yet.
    GSource* quit = g_idle_source_new();
    g_source_set_callback(
        quit,
        [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        },
        loop_, nullptr);
    // The context takes its own reference, so the local one can be dropped right away.
    g_source_attach(quit, context_);
    g_source_unref(quit);
    // serve uses the connection, loop and context until it returns, so the join has to come before
    // they are released.
    if (thread_.joinable()) thread_.join();
    if (bus_ != nullptr) g_object_unref(bus_);
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
}

void BusService::emit(const char* signal, GVariant* args) {
    if (bus_ == nullptr) return;
    g_dbus_connection_emit_signal(bus_, nullptr, path_.c_str(), interface_.c_str(), signal, args, nullptr);
    // Flushing sends the signal out before emit returns, instead of leaving it queued.
    g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
}

// Runs on the service thread: connects, exports the object, takes the name,
// reports readiness, then serves until the loop quits.
void BusService::serve(std::string address, const char* xml, GDBusInterfaceMethodCallFunc on_call, void* data,
                       std::promise<bool> started) {
    // GLib delivers an object's method calls to the context that was the thread's default at
    // registration, so this must come before the object is registered.
    g_main_context_push_thread_default(context_);
    auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                   G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    bus_ = g_dbus_connection_new_for_address_sync(address.c_str(), flags, nullptr, nullptr, nullptr);
    if (bus_ == nullptr) {
        started.set_value(false);
        g_main_context_pop_thread_default(context_);
        return;
    }
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml, nullptr);
    interface_ = node->interfaces[0]->name;
    vtable_.method_call = on_call;
    guint object = g_dbus_connection_register_object(bus_, path_.c_str(), node->interfaces[0], &vtable_, data, nullptr,
                                                     nullptr);
    // DBUS_NAME_FLAG_DO_NOT_QUEUE; reply 1 is "primary owner".
    GVariant* reply = g_dbus_connection_call_sync(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "RequestName",
                                                  g_variant_new("(su)", name_.c_str(), 4u), G_VARIANT_TYPE("(u)"),
                                                  G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    // Starts at 0 so that a failed or timed-out request counts as not owning the name.
    guint32 result = 0;
    if (reply != nullptr) {
        g_variant_get(reply, "(u)", &result);
        g_variant_unref(reply);
    }
    const bool owned = object != 0 && result == 1;
    started.set_value(owned);
    if (owned) g_main_loop_run(loop_);
    if (object != 0) g_dbus_connection_unregister_object(bus_, object);
    g_dbus_connection_close_sync(bus_, nullptr, nullptr);
    g_dbus_node_info_unref(node);
    g_main_context_pop_thread_default(context_);
}

}  // namespace e2e
