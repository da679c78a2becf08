// The stand-in settings portal: ReadOne and Read answer the appearance
// colour scheme a test sets; set_color_scheme signals SettingChanged.
#include "settings_portal.hpp"

#include "bus_service.hpp"

#include <gio/gio.h>

#include <atomic>

namespace e2e {
namespace {

// Version 2 of the interface; version 1 lacks ReadOne, which GDBus then
// answers with UnknownMethod.
constexpr const char* kInterface = R"(<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="Read">
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/>
    </method>
    <method name="ReadOne">
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/>
    </method>
    <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
  </interface>
</node>)";
// Served by the same on_call as kInterface, so a change to Read's arguments has to be made in both
// descriptions.
constexpr const char* kInterfaceVersion1 = R"(<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="Read">
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/>
    </method>
    <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
  </interface>
</node>)";

}  // namespace

struct SettingsPortal::State {
    // Atomic because set_color_scheme writes it from the test's thread while on_call reads it on
    // the service's thread.
    std::atomic<uint32_t> color_scheme;

    static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
        auto* self = static_cast<State*>(data);
        const std::string name = method;
        const gchar *name_space = nullptr, *key = nullptr;
        // Read and ReadOne take the same two strings, so they are unpacked before the method name
        // matters. Both point into parameters and are not freed.
        g_variant_get(parameters, "(&s&s)", &name_space, &key);
        // Both parts must match; the same namespace with the key "contrast" gets the NotFound
        // error.
        if (g_strcmp0(name_space, "org.freedesktop.appearance") != 0 || g_strcmp0(key, "color-scheme") != 0) {
            return g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound",
                                                              "Requested setting not found");
        }
        // The (v) in the reply adds one variant by itself. With a scheme of 1, ReadOne therefore
        // returns <uint32 1> and Read returns <<uint32 1>>. Each wrapper takes over the new
        // value's floating reference, so nothing is released here.
        GVariant* value = g_variant_new_uint32(self->color_scheme.load());
        // Read (version 1) wraps the value in one more variant.
        if (name == "Read") value = g_variant_new_variant(value);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
    }

    // Declared after color_scheme, so the value is set before the first call can arrive and
    // outlives the service on destruction.
    BusService service;
    // Only a version of exactly 1 drops ReadOne; any other number serves both methods.
    State(const std::string& address, uint32_t value, int version)
        : color_scheme(value),
          service(address, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                  version == 1 ? kInterfaceVersion1 : kInterface, on_call, this) {}
};

SettingsPortal::SettingsPortal(const std::string& address, uint32_t color_scheme, int version)
    : state_(std::make_unique<State>(address, color_scheme, version)) {}
SettingsPortal::~SettingsPortal() = default;

bool SettingsPortal::ready() const noexcept { return state_->service.ready(); }

void SettingsPortal::set_color_scheme(uint32_t color_scheme) {
    // Stored before the signal goes out, so a client that reads the setting in response gets the
    // new value. The signal is sent even when the value is unchanged.
    state_->color_scheme = color_scheme;
    state_->service.emit("SettingChanged", g_variant_new("(ssv)", "org.freedesktop.appearance", "color-scheme",
                                                         g_variant_new_uint32(color_scheme)));
}

}  // namespace e2e
