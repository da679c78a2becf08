/*
 * Answers the desktop notification interface over D-Bus for tests and keeps what Notify and
 * CloseNotification send in memory. on_call handles incoming calls on the service's thread and
 * appends to the lists in State, while a test reads copies of those lists through the accessors,
 * so both sides take the State mutex. In the other direction, click and dismiss only emit signals
 * and change no list; a client matches them to its notification by the id that Notify returned.
 */
#include "notification_service.hpp"

#include "bus_service.hpp"

#include <gio/gio.h>

#include <mutex>

namespace e2e {
namespace {

constexpr const char* kName = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
// GDBus checks calls against this description, so the argument types here and the format strings
// in on_call must change together. Notify's inputs add up to (susssasa{sv}i).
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
    <signal name="ActivationToken"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>)";

}  // namespace

struct NotificationService::State {
    mutable std::mutex mutex;
    std::vector<Notice> notices;
    std::vector<uint32_t> closed;
    uint32_t next_id = 1;
    // Declared last so that it starts after the mutex, the lists and next_id exist and is
    // destroyed before them; on_call reaches them through the pointer passed here.
    BusService service;

    explicit State(const std::string& address) : service(address, kName, kPath, kInterface, on_call, this) {}
    void emit(const char* signal, GVariant* args) { service.emit(signal, args); }

    // Notify has no name check: it is what remains once the other three methods have returned, so
    // a method added to kInterface needs its own branch before that part.
    static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
        auto* self = static_cast<State*>(data);
        const std::string name = method;
        if (name == "GetCapabilities") {
            // The null entry ends the array for ^as, so it must stay last.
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
                // Recorded before the reply goes out, so once a client has its answer,
                // closed_by_client() already shows the id. The id is not compared with the
                // notices.
                std::lock_guard lock(self->mutex);
                self->closed.push_back(id);
            }
            g_dbus_method_invocation_return_value(invocation, nullptr);
            // Reason 3 is the standard's value for a notification closed by a CloseNotification
            // call; dismiss sends 2 instead.
            self->emit("NotificationClosed", g_variant_new("(uu)", id, 3u));
            return;
        }
        // Notify
        const gchar *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
        guint32 replaces = 0;
        gint32 timeout = 0;
        GVariantIter* actions = nullptr;
        GVariantIter* hints = nullptr;
        // The & strings point into parameters and must not be freed, while the two iterators are
        // allocated by this call and are freed below.
        g_variant_get(parameters, "(&su&s&s&sasa{sv}i)", &app, &replaces, &icon, &summary, &body, &actions, &hints,
                      &timeout);
        Notice notice{0, app, icon, summary, body, {}, {}};
        const gchar* action = nullptr;
        while (g_variant_iter_next(actions, "&s", &action)) notice.actions.emplace_back(action);
        const gchar* hint = nullptr;
        GVariant* value = nullptr;
        // The name is borrowed, but each value arrives with its own reference, which has to be
        // released on every pass.
        while (g_variant_iter_next(hints, "{&sv}", &hint, &value)) {
            notice.hints.emplace_back(hint);
            g_variant_unref(value);
        }
        g_variant_iter_free(actions);
        g_variant_iter_free(hints);
        {
            std::lock_guard lock(self->mutex);
            // Taken under the same lock as the append, so ids follow the order of the list: the
            // first notice gets 1, the second 2.
            notice.id = self->next_id++;
            self->notices.push_back(notice);
        }
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", notice.id));
    }
};

NotificationService::NotificationService(const std::string& address) : state_(std::make_unique<State>(address)) {}

// Defined here because unique_ptr needs the complete State to delete it, and the header only
// declares that type.
NotificationService::~NotificationService() = default;

bool NotificationService::ready() const noexcept { return state_->service.ready(); }

std::vector<NotificationService::Notice> NotificationService::notices() const {
    std::lock_guard lock(state_->mutex);
    return state_->notices;
}

std::vector<uint32_t> NotificationService::closed_by_client() const {
    std::lock_guard lock(state_->mutex);
    return state_->closed;
}

bool NotificationService::wait_notices(size_t count, std::chrono::milliseconds timeout) const {
    // notices() locks afresh on each poll, which leaves the mutex free in between for on_call to
    // append.
    return wait_until([&] { return notices().size() >= count; }, timeout);
}

void NotificationService::click(uint32_t id) { state_->emit("ActionInvoked", g_variant_new("(us)", id, "default")); }

void NotificationService::click(uint32_t id, const std::string& activation_token) {
    // Sent ahead of ActionInvoked so the client has the token when it acts: click(1, "abc") emits
    // (1, "abc") and then (1, "default").
    state_->emit("ActivationToken", g_variant_new("(us)", id, activation_token.c_str()));
    click(id);
}

void NotificationService::dismiss(uint32_t id) { state_->emit("NotificationClosed", g_variant_new("(uu)", id, 2u)); }

}  // namespace e2e
