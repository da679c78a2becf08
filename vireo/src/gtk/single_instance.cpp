// The means to hold the instance name on Linux (core/instance.hpp): a
// well-known name on the session bus (on a connection of its own), or, with no session bus, an abstract
// unix socket. The kernel and the bus let go of both when the process ends,
// however it ends, so no lock file is ever left behind.
#include <gio/gio.h>
#include <glib-unix.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "backend.hpp"

namespace vireo::gtk {
namespace {

constexpr char kObjectPath[] = "/vireo/Instance";
constexpr char kInterface[] = "vireo.Instance";
constexpr char kIntrospection[] = "<node><interface name='vireo.Instance'><method name='Present'/></interface></node>";
constexpr int kAnswerTimeoutMs = 5000;

// A well-known name on the session bus; the holder serves one method, Present.
class BusChannel final : public InstanceChannel {
public:
    explicit BusChannel(ObjectPtr<GDBusConnection> bus) : bus_(std::move(bus)) {}
    ~BusChannel() override {
        if (registration_ != 0) g_dbus_connection_unregister_object(bus_.get(), registration_);
    }

    bool claim(std::string_view name, std::function<bool()> on_request) override {
        on_request_ = std::move(on_request);
        // Served before the name is taken, so a request that follows the
        // name at once finds the method.
        if (registration_ == 0 && !serve()) return false;
        // DBUS_NAME_FLAG_DO_NOT_QUEUE (4): fail at once when the name is held.
        GError* raw = nullptr;
        VariantPtr reply(g_dbus_connection_call_sync(
            bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", std::string(name).c_str(), 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
            kAnswerTimeoutMs, nullptr, &raw));
        ErrorPtr error(raw);
        if (!reply) return false;
        guint32 result = 0;
        g_variant_get(reply.get(), "(u)", &result);
        return result == 1 || result == 4;  // primary owner, or already the owner
    }

    bool request_present(std::string_view name) override {
        GError* raw = nullptr;
        VariantPtr reply(g_dbus_connection_call_sync(bus_.get(), std::string(name).c_str(), kObjectPath, kInterface,
                                                     "Present", nullptr, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                                     kAnswerTimeoutMs, nullptr, &raw));
        ErrorPtr error(raw);
        return reply != nullptr;
    }

private:
    bool serve() {
        GError* raw = nullptr;
        std::unique_ptr<GDBusNodeInfo, decltype(&g_dbus_node_info_unref)> node(
            g_dbus_node_info_new_for_xml(kIntrospection, &raw), g_dbus_node_info_unref);
        ErrorPtr error(raw);
        if (!node) return false;
        static const GDBusInterfaceVTable vtable = {
            [](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant*,
               GDBusMethodInvocation* invocation, gpointer self) {
                if (static_cast<BusChannel*>(self)->on_request_())
                    g_dbus_method_invocation_return_value(invocation, nullptr);
                else
                    g_dbus_method_invocation_return_dbus_error(invocation, "vireo.Instance.Closing",
                                                               "the running instance is closing");
            },
            nullptr,
            nullptr,
            {}};
        registration_ = g_dbus_connection_register_object(bus_.get(), kObjectPath, node->interfaces[0], &vtable, this,
                                                          nullptr, &raw);
        error.reset(raw);
        return registration_ != 0;
    }

    ObjectPtr<GDBusConnection> bus_;
    guint registration_ = 0;
    std::function<bool()> on_request_;
};

struct FdCloser {
    int fd = -1;
    explicit FdCloser(int f) : fd(f) {}
    ~FdCloser() {
        if (fd >= 0) close(fd);
    }
    FdCloser(const FdCloser&) = delete;
    FdCloser& operator=(const FdCloser&) = delete;
};

// An abstract unix socket named for the instance and the user; the holder
// answers each connection it takes with one byte and presents its window.
class SocketChannel final : public InstanceChannel {
public:
    ~SocketChannel() override {
        if (watch_ != 0) g_source_remove(watch_);
    }

    bool claim(std::string_view name, std::function<bool()> on_request) override {
        on_request_ = std::move(on_request);
        auto socket = std::make_unique<FdCloser>(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (socket->fd < 0) return false;
        auto [address, length] = address_of(name);
        if (bind(socket->fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) return false;
        if (listen(socket->fd, 8) != 0) return false;
        listener_ = std::move(socket);
        watch_ = g_unix_fd_add(listener_->fd, G_IO_IN, &SocketChannel::on_connection, this);
        return true;
    }

    bool request_present(std::string_view name) override {
        FdCloser socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (socket.fd < 0) return false;
        auto [address, length] = address_of(name);
        if (connect(socket.fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) return false;
        pollfd answer{socket.fd, POLLIN, 0};
        char byte = 0;
        return poll(&answer, 1, kAnswerTimeoutMs) == 1 && read(socket.fd, &byte, 1) == 1;
    }

private:
    // "\0<name>-<uid>": abstract names are shared by all users of the host.
    static std::pair<sockaddr_un, socklen_t> address_of(std::string_view name) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::string text = std::string(name) + "-" + std::to_string(getuid());
        text.resize(std::min(text.size(), sizeof(address.sun_path) - 1));
        std::memcpy(address.sun_path + 1, text.data(), text.size());
        return {address, static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + text.size())};
    }

    static gboolean on_connection(int fd, GIOCondition, gpointer self) {
        FdCloser client(accept4(fd, nullptr, nullptr, SOCK_CLOEXEC));
        if (client.fd < 0) return G_SOURCE_CONTINUE;
        // The answer byte only when the request was taken; closing without
        // one tells the later start to try again.
        const char byte = 'p';
        if (static_cast<SocketChannel*>(self)->on_request_()) send(client.fd, &byte, 1, MSG_NOSIGNAL);
        return G_SOURCE_CONTINUE;
    }

    std::unique_ptr<FdCloser> listener_;
    guint watch_ = 0;
    std::function<bool()> on_request_;
};

// A session bus this process may use without starting one: GLib would
// otherwise launch a private bus for the display.
bool session_bus_configured() {
    const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0') return true;
    GCharPtr path(g_build_filename(g_get_user_runtime_dir(), "bus", nullptr));
    return g_file_test(path.get(), G_FILE_TEST_EXISTS);
}

// A connection of the instance's own, not the process's shared one: the bus
// drops a connection that sends it a message over its limits (a page's
// notification, say), and the name must not go with it.
ObjectPtr<GDBusConnection> own_connection() {
    GError* raw = nullptr;
    GCharPtr address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
    ErrorPtr error(raw);
    if (!address) return {};
    ObjectPtr<GDBusConnection> bus(g_dbus_connection_new_for_address_sync(
        address.get(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &raw));
    error.reset(raw);
    return bus;
}

}  // namespace

std::unique_ptr<InstanceChannel> session_instance_channel() {
    if (session_bus_configured()) {
        if (auto bus = own_connection()) return std::make_unique<BusChannel>(std::move(bus));
    }
    return std::make_unique<SocketChannel>();
}

}  // namespace vireo::gtk
