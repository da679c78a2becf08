/*
 * Runs a private dbus-daemon as a child process and serves a file manager interface on a bus,
 * storing each call it receives. The address the daemon prints is what a FileManagerService needs,
 * so the bus has to be up first. Calls arrive through a callback and are read through calls(),
 * with one mutex guarding the shared list.
 */
#include "session_bus.hpp"

#include "bus_service.hpp"

#include <gio/gio.h>

#include <mutex>
#include <stdexcept>

namespace e2e {

SessionBus::SessionBus() {
    const std::string config = std::string(VIREO_E2E_FIXTURES) + "/session-bus.conf";
    // The daemon must stay in the foreground so that the Process holds its real pid, and it prints
    // its address to descriptor 1, the pipe read_line() reads.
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
    static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
        auto* self = static_cast<State*>(data);
        Call call{method, {}};
        GVariant* uris = g_variant_get_child_value(parameters, 0);
        gsize count = 0;
        // The array is ours to free but its strings belong to `uris`, so they are copied before
        // the unref.
        const gchar** strv = g_variant_get_strv(uris, &count);
        for (gsize i = 0; i < count; ++i) call.uris.emplace_back(strv[i]);
        g_free(strv);
        g_variant_unref(uris);
        {
            // The call is stored before the reply goes out, so a client that has its answer will
            // find the call in calls().
            std::lock_guard lock(self->mutex);
            self->calls.push_back(std::move(call));
        }
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    // Declared last so that the mutex and the list exist before the callback can use them, and are
    // destroyed after the service.
    BusService service;
    explicit State(const std::string& address)
        : service(address, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", kInterface, on_call, this) {
    }
};

FileManagerService::FileManagerService(const std::string& address) : state_(std::make_unique<State>(address)) {}

FileManagerService::~FileManagerService() = default;

bool FileManagerService::ready() const noexcept { return state_->service.ready(); }

std::vector<FileManagerService::Call> FileManagerService::calls() const {
    std::lock_guard lock(state_->mutex);
    return state_->calls;
}

}  // namespace e2e
