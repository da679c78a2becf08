// The means to hold the instance name on Linux (core/instance.hpp): a
// well-known name on the session bus (on a connection of its own), or, with
// no session bus, an flock and a socket in the user's private runtime folder.
// The kernel and the bus let go of both when the process ends, however it
// ends, so nothing left behind holds the name. A later start hands its
// launcher's activation token over on either (core/desktop/activation.hpp).
#include <gio/gio.h>
#include <glib-unix.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <variant>

#include "core/desktop/activation.hpp"
#include "backend.hpp"

namespace vireo::gtk {
namespace {

constexpr char kObjectPath[] = "/vireo/Instance";
constexpr char kInterface[] = "vireo.Instance";
// Present(token): the later start's activation token, or "" without one.
constexpr char kIntrospection[] = "<node><interface name='vireo.Instance'><method name='Present'>"
                                  "<arg type='s' name='activation_token' direction='in'/></method></interface></node>";
// The bus's own answer to RequestName.
constexpr int kBusTimeoutMs = 1000;
// How long a holder waits for the token a later start writes on the socket.
constexpr int kTokenWaitMs = 1000;

// A well-known name on the session bus; the holder serves one method, Present.
class BusChannel final : public InstanceChannel {
public:
    explicit BusChannel(ObjectPtr<GDBusConnection> bus) : bus_(std::move(bus)) {}
    ~BusChannel() override {
        if (registration_ != 0) g_dbus_connection_unregister_object(bus_.get(), registration_);
    }

    bool claim(std::string_view name, PresentRequest on_request) override {
        on_request_ = std::move(on_request);
        // Served before the name is taken, so a request that follows the
        // name at once finds the method.
        if (registration_ == 0 && !serve()) return false;
        // DBUS_NAME_FLAG_DO_NOT_QUEUE (4): fail at once when the name is held.
        GError* raw = nullptr;
        VariantPtr reply(g_dbus_connection_call_sync(
            bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", std::string(name).c_str(), 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
            kBusTimeoutMs, nullptr, &raw));
        ErrorPtr error(raw);
        if (!reply) return false;
        guint32 result = 0;
        g_variant_get(reply.get(), "(u)", &result);
        return result == 1 || result == 4;  // primary owner, or already the owner
    }

    bool request_present(std::string_view name, std::string_view token, std::chrono::milliseconds timeout) override {
        GError* raw = nullptr;
        VariantPtr reply(g_dbus_connection_call_sync(bus_.get(), std::string(name).c_str(), kObjectPath, kInterface,
                                                     "Present", g_variant_new("(s)", std::string(token).c_str()),
                                                     nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                                     static_cast<int>(timeout.count()), nullptr, &raw));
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
            [](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
               GDBusMethodInvocation* invocation, gpointer self) {
                // GDBus has checked the arguments against the introspection.
                const char* token = nullptr;
                g_variant_get(parameters, "(&s)", &token);
                if (static_cast<BusChannel*>(self)->on_request_(usable_activation_token(token) ? token : ""))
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
    PresentRequest on_request_;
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

// Without a session bus: a lock file and a socket in a folder only this user
// can enter, `$XDG_RUNTIME_DIR` (the user's runtime folder, mode 0700), else
// `/tmp/vireo-<uid>` made with mode 0700; either must be this user's and
// closed to others, or no claim is made. The holder keeps an flock(2) on
// `<name>.lock`, which the kernel drops however the process ends, and
// listens on `<name>.socket`, replacing a stale socket of a holder that
// died. A later start writes its activation token (nothing without one) and
// ends its writing side; the holder reads it, answers with one byte and
// presents its window. No other user can take or answer the claim: they
// cannot reach the folder. (An abstract socket can be bound first by any
// user of the host.)
class SocketChannel final : public InstanceChannel {
public:
    explicit SocketChannel(std::string folder) : folder_(std::move(folder)) {}
    ~SocketChannel() override {
        if (watch_ != 0) g_source_remove(watch_);
    }

    bool claim(std::string_view name, PresentRequest on_request) override {
        on_request_ = std::move(on_request);
        if (folder_.empty()) return false;
        const std::string base = folder_ + "/" + std::string(name);
        auto lock = std::make_unique<FdCloser>(
            open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (lock->fd < 0 || flock(lock->fd, LOCK_EX | LOCK_NB) != 0) return false;
        auto address = address_of(base + ".socket");
        if (!address) return false;
        auto socket = std::make_unique<FdCloser>(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (socket->fd < 0) return false;
        // Only the lock's holder binds: a socket left here is a dead holder's.
        unlink((base + ".socket").c_str());
        if (bind(socket->fd, reinterpret_cast<const sockaddr*>(&address->first), address->second) != 0) return false;
        if (listen(socket->fd, 8) != 0) return false;
        lock_ = std::move(lock);
        listener_ = std::move(socket);
        watch_ = g_unix_fd_add(listener_->fd, G_IO_IN, &SocketChannel::on_connection, this);
        return true;
    }

    bool request_present(std::string_view name, std::string_view token, std::chrono::milliseconds timeout) override {
        if (folder_.empty()) return false;
        auto address = address_of(folder_ + "/" + std::string(name) + ".socket");
        if (!address) return false;
        FdCloser socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (socket.fd < 0) return false;
        if (connect(socket.fd, reinterpret_cast<const sockaddr*>(&address->first), address->second) != 0) return false;
        // At most kMaxActivationToken bytes: they fit the socket's buffer.
        if (!token.empty() &&
            send(socket.fd, token.data(), token.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(token.size()))
            return false;
        shutdown(socket.fd, SHUT_WR);
        pollfd answer{socket.fd, POLLIN, 0};
        char byte = 0;
        return poll(&answer, 1, static_cast<int>(timeout.count())) == 1 && read(socket.fd, &byte, 1) == 1;
    }

private:
    static std::optional<std::pair<sockaddr_un, socklen_t>> address_of(const std::string& path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof(address.sun_path)) return std::nullopt;
        std::memcpy(address.sun_path, path.data(), path.size());
        return std::pair{address, static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1)};
    }

    // The later start's token: what it wrote before ending its side, read
    // for at most kTokenWaitMs so a peer that writes nothing cannot hold the
    // main thread; too long, not text or cut off: no token.
    static std::string read_token(int fd) {
        std::string token;
        char buffer[256];
        pollfd readable{fd, POLLIN, 0};
        while (token.size() <= kMaxActivationToken && poll(&readable, 1, kTokenWaitMs) == 1) {
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got == 0) return usable_activation_token(token) ? token : std::string();
            if (got < 0) break;
            token.append(buffer, static_cast<size_t>(got));
        }
        return {};
    }

    static gboolean on_connection(int fd, GIOCondition, gpointer self) {
        FdCloser client(accept4(fd, nullptr, nullptr, SOCK_CLOEXEC));
        if (client.fd < 0) return G_SOURCE_CONTINUE;
        const std::string token = read_token(client.fd);
        // The answer byte only when the request was taken; closing without
        // one tells the later start to try again.
        const char byte = 'p';
        if (static_cast<SocketChannel*>(self)->on_request_(token)) send(client.fd, &byte, 1, MSG_NOSIGNAL);
        return G_SOURCE_CONTINUE;
    }

    std::string folder_;
    std::unique_ptr<FdCloser> lock_;  // held until the process ends
    std::unique_ptr<FdCloser> listener_;
    guint watch_ = 0;
    PresentRequest on_request_;
};

// A folder of this user's that no one else may enter.
bool private_folder(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

// Where the socket channel keeps its files, or why there is no such place.
std::variant<std::string, std::string> socket_folder() {
    if (const char* runtime = g_getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/') {
        if (private_folder(runtime)) return std::variant<std::string, std::string>(std::in_place_index<0>, runtime);
        return std::variant<std::string, std::string>(
            std::in_place_index<1>, std::string("$XDG_RUNTIME_DIR (") + runtime + ") is not this user's alone");
    }
    const std::string folder = "/tmp/vireo-" + std::to_string(getuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::variant<std::string, std::string>(std::in_place_index<1>, folder + ": " + std::strerror(errno));
    if (!private_folder(folder))
        return std::variant<std::string, std::string>(std::in_place_index<1>,
                                                      folder + " is not a folder of this user's alone");
    return std::variant<std::string, std::string>(std::in_place_index<0>, folder);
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
    auto folder = socket_folder();
    if (folder.index() == 1) {
        // Nowhere to hold the name safely: no start can claim it (status 101).
        std::fprintf(stderr, "vireo: cannot hold the instance name: %s\n", std::get<1>(folder).c_str());
        return std::make_unique<SocketChannel>(std::string());
    }
    return std::make_unique<SocketChannel>(std::get<0>(std::move(folder)));
}

}  // namespace vireo::gtk
