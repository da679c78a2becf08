// Whether the process has a session bus, and none started when it has not.
// With neither DBUS_SESSION_BUS_ADDRESS nor `$XDG_RUNTIME_DIR/bus`, GLib
// would launch a bus of its own for the display (dbus-launch), and GTK's
// accessibility bridge an accessibility bus and registry on it, all left
// running after the program ends. An address of a transport no library
// knows ("disabled:") makes every connection attempt fail at once instead:
// the program, its web processes and the accessibility bridge then run
// without a bus (notifications are closed, the instance is held on a socket).
//   https://docs.gtk.org/gio/func.dbus_address_get_for_bus_sync.html
#include "backend.hpp"

namespace vireo::gtk {
namespace {

constexpr char kNoBus[] = "disabled:";

}  // namespace

bool session_bus_configured() {
    const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0') return g_strcmp0(address, kNoBus) != 0;
    const char* runtime = g_getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') return false;
    GCharPtr path(g_build_filename(runtime, "bus", nullptr));
    return g_file_test(path.get(), G_FILE_TEST_EXISTS);
}

void start_no_session_bus() {
    if (!session_bus_configured()) g_setenv("DBUS_SESSION_BUS_ADDRESS", kNoBus, TRUE);
}

}  // namespace vireo::gtk
