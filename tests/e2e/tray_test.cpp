// Tray icons from the packaged page, read back over a private session bus
// the way a desktop's tray reads them: a stand-in StatusNotifierWatcher
// (fixtures/status_watcher.py) takes the registration, and the test reads
// the item's properties and its dbusmenu layout, clicks it and chooses from
// its menu; removal, a missing watcher and one that comes back.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include "host.hpp"
#include "session_bus.hpp"

namespace e2e {
namespace {

// The interface used for property reads and calls on the item's object; the bus name they are sent
// to is built in each test from the shell's pid.
constexpr const char* kItem = "org.kde.StatusNotifierItem";

// A client connection to the test's bus, calls answered or failing the test.
class Client {
public:
    // Opens a connection of its own to the given address, not the process-wide session bus. The
    // first flag performs the client's side of authentication; the second makes GLib say hello to
    // the bus, which is needed before messages can be routed to other names.
    explicit Client(const std::string& address) {
        const auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
        bus_ = g_dbus_connection_new_for_address_sync(address.c_str(), flags, nullptr, nullptr, nullptr);
    }
    ~Client() {
        // g_object_unref does not accept null, which is what bus_ holds if the connection could
        // not be opened.
        if (bus_ != nullptr) g_object_unref(bus_);
    }
    // The object owns one reference to the connection; a copy would release it a second time.
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // The reply printed as GVariant text, or "error: ...".
    std::string call(const std::string& name, const char* path, const char* interface, const char* method,
                     GVariant* parameters) {
        // Blocks for up to 5000 ms. The parameters arrive as a floating GVariant that the call
        // takes over, so callers build them in place and do not free them.
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_sync(bus_, name.c_str(), path, interface, method, parameters, nullptr,
                                                      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
        if (reply == nullptr) {
            std::string text = std::string("error: ") + error->message;
            g_error_free(error);
            return text;
        }
        // FALSE leaves out type annotations at the top level, but GLib still prints them inside a
        // variant where the text would be ambiguous. That is why an empty list reads as @as [] in
        // the expected strings.
        gchar* printed = g_variant_print(reply, FALSE);
        std::string text(printed);
        g_free(printed);
        g_variant_unref(reply);
        return text;
    }
    // Get returns a tuple holding one variant, so each property prints as (<value>,) and the
    // expected texts carry that wrapping.
    std::string property(const std::string& name, const char* path, const char* interface, const char* key) {
        return call(name, path, "org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", interface, key));
    }
    // An error text is not "(true,)", so a failed call counts as no owner.
    bool has_owner(const std::string& name) {
        return call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                    g_variant_new("(s)", name.c_str())) == "(true,)";
    }
    // The watcher's registered items, as printed.
    std::string registered() {
        return property("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                        "RegisteredStatusNotifierItems");
    }

private:
    GDBusConnection* bus_ = nullptr;
};

// Each test gets its own bus, watcher and shell, so registrations cannot leak between tests or
// reach the real desktop.
class Tray : public ::testing::Test {
protected:
    void SetUp() override {
        // The watcher must own its name before a page creates an icon, since tray|new fails
        // without one.
        start_watcher();
        host_ = std::make_unique<Host>(
            json::array({{{"label", "main"}, {"url", "index.html"}, {"title", "vireo-e2e-tray"}}}), home_.str(),
            std::map<std::string, std::string>{{"DBUS_SESSION_BUS_ADDRESS", bus_.address()}});
        ASSERT_TRUE(host_->wait_loaded("vireo://localhost/index.html"));
        // The page collects menu and tray events in window.seen in order of arrival. Both
        // listeners are awaited, so no event can be missed once SetUp returns. Setting
        // window.invoke lets later scripts call plain invoke.
        host_->eval(R"(
            window.seen = [];
            window.invoke = window.__VIREO_INTERNALS__.invoke;
            for (const name of ['vireo://menu', 'vireo://tray'])
                await window.__VIREO_INTERNALS__.listen(name, e => window.seen.push([e.event, e.payload]));
            return 1;
        )");
    }
    // The shell goes before the bus and the watcher.
    void TearDown() override { host_.reset(); }

    // Also used to bring the watcher back in the middle of a test. Waiting for its "ready" line
    // keeps the caller from going on before it serves.
    void start_watcher() {
        watcher_ = std::make_unique<Process>(
            std::vector<std::string>{"/usr/bin/python3", std::string(VIREO_E2E_FIXTURES) + "/status_watcher.py"},
            std::map<std::string, std::string>{{"DBUS_SESSION_BUS_ADDRESS", bus_.address()}});
        ASSERT_EQ(watcher_->read_line(10s).value_or(""), "ready") << watcher_->stderr_text();
    }
    // Waits until the watcher lists exactly `want` (printed as GVariant text).
    void expect_registered(const std::string& want, const std::string& how) {
        // Kept outside the lambda so that the failure message shows the last list polled.
        std::string seen;
        EXPECT_TRUE(wait_until([&] { return (seen = client_.registered()) == want; }, 5s))
            << how << ": expected the watcher to list " << want << ", it lists " << seen;
    }
    // The inner dump makes the JSON text and the outer one quotes it as a JavaScript string. Texts
    // are compared, so the order of events and of keys counts.
    void expect_seen(const json& want, const std::string& how) {
        EXPECT_TRUE(host_->wait_for("JSON.stringify(window.seen) === " + json(want.dump()).dump(), 5s))
            << how << ": expected " << want << ", the page saw " << host_->eval("return window.seen;");
        // Emptied so that the next check sees only events that come after this one.
        host_->eval("window.seen = []; return 1;");
    }

    TempDir home_;
    SessionBus bus_;
    // Initialised from bus_, so it has to stay declared after it.
    Client client_{bus_.address()};
    std::unique_ptr<Process> watcher_;
    std::unique_ptr<Host> host_;
};

TEST_F(Tray, IconAndMenuReachTheWatcherAndClicksReachThePage) {
    // The creation order fixes the resource ids: the image takes 1 and the menu 2, which the
    // is_checked call below relies on. The tray's own id is read from the reply.
    const json made = host_->eval(R"(
        const icon = await invoke('plugin:image|new', {rgba: [255, 0, 0, 255, 0, 0, 255, 128], width: 2, height: 1});
        const menu = await invoke('plugin:menu|new', {items: [
            {id: 'show', text: '&Show'},
            {kind: 'check', id: 'mute', text: 'Mute', checked: true},
            {kind: 'separator', id: 'sep'},
            {kind: 'submenu', id: 'more', text: 'More', items: [{id: 'deep', text: 'Deep_er', accelerator: 'Ctrl+D'}]},
        ]});
        return invoke('plugin:tray|new', {id: 'main-icon', icon, menu, title: 'Title', tooltip: '<b>Tip</b>'});
    )");
    ASSERT_EQ(made["id"], "main-icon") << made;
    const std::string name = "org.kde.StatusNotifierItem-" + std::to_string(host_->process().pid()) + "-1";
    // Polled, because the list is kept by another process.
    expect_registered("(<['" + name + "']>,)", "after tray|new");

    struct Property {
        const char* key;
        std::string want;
    };
    // The pixmap shows the reordering from RGBA: 255, 0, 0, 255 becomes ff ff 00 00, and 0, 0,
    // 255, 128 becomes 80 00 00 ff. The tooltip's markup is expected back unchanged.
    const Property properties[] = {
        {"Id", "(<'main-icon'>,)"},
        {"Title", "(<'Title'>,)"},
        {"Status", "(<'Active'>,)"},
        {"ToolTip", "(<('', @a(iiay) [], '<b>Tip</b>', '')>,)"},
        // ARGB32 in network byte order.
        {"IconPixmap", "(<[(2, 1, [byte 0xff, 0xff, 0x00, 0x00, 0x80, 0x00, 0x00, 0xff])]>,)"},
        {"Menu", "(<objectpath '/MenuBar'>,)"},
        {"ItemIsMenu", "(<true>,)"},
    };
    for (const Property& p : properties)
        EXPECT_EQ(client_.property(name, "/StatusNotifierItem", kItem, p.key), p.want) << p.key;
    // Asks for the children of root 0 at every depth (-1), with an empty name list meaning all
    // properties. Ids follow the menu depth first, so the submenu is 4 and its entry 5. The
    // mnemonic &Show becomes _Show, while the literal underscore in Deep_er is doubled so that it
    // is not taken for one.
    EXPECT_EQ(
        client_.call(name, "/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                     g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0))),
        "(1, (0, {'children-display': <'submenu'>}, ["
        "<(1, {'label': <'_Show'>, 'enabled': <true>}, @av [])>, "
        "<(2, {'label': <'Mute'>, 'enabled': <true>, 'toggle-type': <'checkmark'>, 'toggle-state': <1>}, @av [])>, "
        "<(3, {'type': <'separator'>}, @av [])>, "
        "<(4, {'label': <'More'>, 'enabled': <true>, 'children-display': <'submenu'>}, "
        "[<(5, {'label': <'Deep__er'>, 'enabled': <true>, 'shortcut': <[['Control', 'd']]>}, @av [])>])>]))");

    // Clicks on the icon and choices from its menu reach the page.
    client_.call(name, "/StatusNotifierItem", kItem, "Activate", g_variant_new("(ii)", 10, 20));
    // A request for the context menu is reported to the page as a right click, Activate as a left
    // one.
    client_.call(name, "/StatusNotifierItem", kItem, "ContextMenu", g_variant_new("(ii)", 30, 40));
    // These are the ids from the layout above, leaving out the separator (3) and the submenu's
    // parent (4), which are not choices.
    for (int id : {1, 2, 5})
        client_.call(name, "/MenuBar", "com.canonical.dbusmenu", "Event",
                     g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u));
    // The calls are made one after another, each waiting for its reply, so the order is fixed.
    // Mute started checked, so choosing it reports checked false; the plain entries carry no such
    // key.
    expect_seen(
        json::array(
            {{"vireo://tray",
              {{"id", "main-icon"}, {"type", "click"}, {"button", "left"}, {"position", {{"x", 10}, {"y", 20}}}}},
             {"vireo://tray",
              {{"id", "main-icon"}, {"type", "click"}, {"button", "right"}, {"position", {{"x", 30}, {"y", 40}}}}},
             {"vireo://menu", {{"id", "show"}}},
             {"vireo://menu", {{"id", "mute"}, {"checked", false}}},
             {"vireo://menu", {{"id", "deep"}}}}),
        "Activate, ContextMenu, then three menu choices");
    // The choice must also change the stored menu, not just the event.
    EXPECT_EQ(host_->eval("return invoke('plugin:menu|is_checked', {rid: 2, id: 'mute'});"), false);

    // The page's changes reach the item.
    host_->eval("await invoke('plugin:tray|set_title', {rid: " + made["rid"].dump() +
                ", title: 'Renamed'});"
                "await invoke('plugin:tray|set_visible', {rid: " +
                made["rid"].dump() + ", visible: false}); return 1;");
    // The script awaited both changes, so the properties are read once without polling.
    EXPECT_EQ(client_.property(name, "/StatusNotifierItem", kItem, "Title"), "(<'Renamed'>,)");
    EXPECT_EQ(client_.property(name, "/StatusNotifierItem", kItem, "Status"), "(<'Passive'>,)");
    // Hiding only makes the item Passive; it can still be found by its id.
    EXPECT_EQ(host_->eval("return invoke('plugin:tray|get_by_id', {id: 'main-icon'});"), made["rid"]);

    EXPECT_EQ(host_->eval("return invoke('plugin:tray|remove_by_id', {id: 'main-icon'});"), nullptr);
    expect_registered("(<@as []>,)", "after tray|remove_by_id");
    // Removal must clear the shell's own lookup as well as the watcher's list.
    EXPECT_EQ(host_->eval("return invoke('plugin:tray|get_by_id', {id: 'main-icon'});"), nullptr);
}

TEST_F(Tray, IconWithoutMenuNeedsAWatcherAndRegistersAgainWhenItReturns) {
    // No icon: the default window icon.
    const json made = host_->eval("return invoke('plugin:tray|new', {id: 'plain'});");
    const std::string name = "org.kde.StatusNotifierItem-" + std::to_string(host_->process().pid()) + "-1";
    expect_registered("(<['" + name + "']>,)", "after tray|new");
    // Only the size and the start of the byte array are compared, which leaves the icon's pixels
    // open.
    EXPECT_EQ(client_.property(name, "/StatusNotifierItem", kItem, "IconPixmap").substr(0, 15), "(<[(32, 32, [by");
    // With a menu this property is true, as the other test expects.
    EXPECT_EQ(client_.property(name, "/StatusNotifierItem", kItem, "ItemIsMenu"), "(<false>,)");

    watcher_->kill();
    watcher_.reset();
    // The bus drops the name only after it notices the closed connection; creating an icon before
    // that could still find an owner.
    ASSERT_TRUE(wait_until([&] { return !client_.has_owner("org.kde.StatusNotifierWatcher"); }, 5s))
        << "the watcher's name stayed after it was killed";
    // The rejection is turned into a value so that its text can be compared.
    EXPECT_EQ(host_->eval("return invoke('plugin:tray|new', {id: 'second'}).catch(e => e);"),
              "the desktop has no notification area: nothing owns org.kde.StatusNotifierWatcher on the session bus");
    start_watcher();
    // The page does nothing here: the shell itself has to notice the new watcher. The list holds
    // just the first icon, so the refused one left nothing behind to register.
    expect_registered("(<['" + name + "']>,)", "after the watcher came back");
    // Closing the window's resource removes the icon too.
    host_->eval("return invoke('plugin:resources|close', {rid: " + made["rid"].dump() + "});");
    expect_registered("(<@as []>,)", "after resources|close");
}

}  // namespace
}  // namespace e2e
