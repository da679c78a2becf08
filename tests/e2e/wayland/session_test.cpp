// The shell in a Wayland session, as the compositor sees it: the window's
// app id is the application identifier (the desktop entry's name), the page
// loads, and a second start from a launcher hands over the launcher's
// activation token, with which the first process brings its window back; a
// click on a notification brings it back with the service's token.
#include <gtest/gtest.h>

#include <memory>

#include "compositor.hpp"
#include "host.hpp"
#include "http_server.hpp"
#include "notification_service.hpp"
#include "session_bus.hpp"
#include "shell_widgets.hpp"

namespace e2e {
namespace {

// The url is an app-local path, so tests using this need no HTTP server. The title has to differ
// from test to test, because the helpers below find a window in the compositor's tree by title
// alone.
json one_window(const std::string& title) {
    return json::array({{{"label", "main"}, {"url", "index.html"}, {"title", title}, {"width", 640}, {"height", 400}}});
}

// The compositor's record of the window titled `title`, waiting for it.
std::optional<json> wait_window(const std::string& title, std::chrono::milliseconds timeout = 15s) {
    // Each poll overwrites this with the latest lookup, so after a timeout it is empty and the
    // caller's ASSERT_TRUE on the result reports the missing window. That is why wait_until's own
    // result is not needed.
    std::optional<json> window;
    wait_until(
        [&] {
            window = compositor_window(compositor_tree(), title);
            return window.has_value();
        },
        timeout, 100ms);
    return window;
}

// Reads a fresh tree on every call, so it can be polled. A window that is absent and one that
// lacks the focus both give false, so waiting for !focused(title) does not by itself show that the
// window still exists.
bool focused(const std::string& title) {
    auto window = compositor_window(compositor_tree(), title);
    return window && window->value("focused", false);
}

TEST(WaylandSession, TheWindowCarriesTheApplicationIdAndLoadsItsPage) {
    TempDir home;
    const std::string title = "vireo-e2e-wayland-window";
    Host host(one_window(title), home.str());
    // Requiring text in the body as well as readyState keeps a finished but blank document from
    // passing.
    EXPECT_TRUE(host.wait_for("location.href === 'vireo://localhost/index.html' && "
                              "document.readyState === 'complete' && document.body.textContent.length > 0"))
        << "the app-local page did not load; at " << host.eval("return location.href;")
        << "; stderr: " << host.process().stderr_text();
    auto window = wait_window(title);
    ASSERT_TRUE(window) << "the compositor has no window titled " << title
                        << "; stderr: " << host.process().stderr_text();
    // The defaults given to value() here and below turn a missing key into a failed comparison
    // that prints the whole record, instead of an exception.
    EXPECT_EQ(window->value("app_id", "?"), "com.morvela.app") << "the window as the compositor sees it: " << *window;
    EXPECT_EQ(window->value("shell", "?"), "xdg_shell") << "not a native Wayland window: " << *window;
    EXPECT_EQ(window->value("pid", 0), host.process().pid()) << *window;
}

// With a session bus and without one: both hand-overs carry the token.
class WaylandActivation : public ::testing::TestWithParam<bool> {};

TEST_P(WaylandActivation, ASecondStartWithALaunchersTokenBringsTheWindowBack) {
    // Stays null in the run without a bus. Declared before the Host, it is destroyed after it, so
    // the bus outlives the shell that uses it.
    std::unique_ptr<SessionBus> bus;
    std::map<std::string, std::string> env{{"DBUS_SESSION_BUS_ADDRESS", ""}};
    if (GetParam()) {
        bus = std::make_unique<SessionBus>();
        env["DBUS_SESSION_BUS_ADDRESS"] = bus->address();
    }
    TempDir home;
    // With the parameter true the title ends in "bus", otherwise in "socket", which keeps the
    // windows of the two runs apart.
    const std::string title = std::string("vireo-e2e-wayland-activation-") + (GetParam() ? "bus" : "socket");
    Host first(one_window(title), home.str(), env);
    auto window = wait_window(title);
    ASSERT_TRUE(window) << "the compositor has no window titled " << title
                        << "; stderr: " << first.process().stderr_text();
    // The focus must be seen here first: a window that never had it would pass the wait for its
    // loss below at once, and its return would prove nothing.
    ASSERT_TRUE(wait_until([&] { return focused(title); }, 10s))
        << "the new window did not get the focus; focused: " << compositor_focus(compositor_tree());

    // The person turns to another workspace, then starts the program again
    // from a launcher, which asks the compositor for a token first.
    ASSERT_TRUE(compositor_command("workspace vireo-elsewhere"));
    ASSERT_TRUE(wait_until([&] { return !focused(title); }, 10s)) << "the window kept the focus on another workspace";
    auto token = activation_token();
    ASSERT_TRUE(token) << "the compositor gave no activation token";

    // Copying env gives the second start the same bus setting as the first. emplace never replaces
    // an existing key, but env holds just the bus address, so all three additions take effect. The
    // shared data directory makes this a second start of the same program.
    std::map<std::string, std::string> second_env = env;
    second_env.emplace("XDG_DATA_HOME", home.str());
    second_env.emplace("NO_AT_BRIDGE", "1");
    second_env.emplace("XDG_ACTIVATION_TOKEN", *token);
    // Run as a plain Process, not a Host, since it is expected to hand over and end by itself. Its
    // own title lets a window it opened be told from the first one's.
    Process second({VIREO_TEST_HOST, one_window(title + "-second").dump()}, second_env);
    auto status = second.wait(10s);
    ASSERT_TRUE(status) << "the second start did not end; stderr: " << second.stderr_text();
    EXPECT_EQ(*status, 0) << "stderr: " << second.stderr_text();
    EXPECT_FALSE(compositor_window(compositor_tree(), title + "-second")) << "the second start showed a window";
    expect_clean_stderr(second);

    // The focus was seen to leave before the second start, so finding it here means the window
    // regained it since.
    EXPECT_TRUE(wait_until([&] { return focused(title); }, 10s))
        << "expected the first window focused again; focused: " << compositor_focus(compositor_tree())
        << "; first's stderr: " << first.process().stderr_text();
}

TEST(WaylandSession, AClickOnANotificationBringsTheWindowBackWithTheServicesToken) {
    // The bus comes first because the service and the shell both connect to its address, and it is
    // destroyed last.
    SessionBus bus;
    NotificationService service(bus.address());
    ASSERT_TRUE(service.ready()) << "the stand-in notification service did not take its name";
    HttpServer server;
    server.page("/", "<!doctype html><title>build</title><p>builds</p>");
    TempDir home;
    const std::string title = "vireo-e2e-wayland-notification";
    Host host(json::array({{{"label", "main"}, {"url", server.url("/")}, {"title", title}}}), home.str(),
              {{"DBUS_SESSION_BUS_ADDRESS", bus.address()}});
    ASSERT_TRUE(host.wait_loaded(server.url("/"))) << "stderr: " << host.process().stderr_text();

    // Allowed through the question (no input device here: the button is
    // clicked through test_host).
    host.eval("Notification.requestPermission(); return true;");
    std::string seen;
    ASSERT_TRUE(wait_widget(host, "vireo-permission-question", "wants to show notifications", seen))
        << "no question; saw " << seen;
    EvalResult pressed = host.request({{"op", "press"}, {"name", "vireo-permission-question"}, {"label", "Allow"}});
    ASSERT_TRUE(pressed.ok) << pressed.error;
    // The script that asked for permission returned without awaiting the promise, which settles
    // once the question is answered, so the outcome is polled here.
    ASSERT_TRUE(host.wait_for("Notification.permission === 'granted'"))
        << "not granted: " << host.eval("return Notification.permission;");
    // The flag is cleared before the notification exists, so it can become true only through this
    // onclick handler.
    host.eval("window.__clicked = false; const n = new Notification('Build finished', {body: 'all green'});"
              "n.onclick = () => window.__clicked = true; return true;");
    ASSERT_TRUE(service.wait_notices(1)) << "the notification did not reach the service";

    ASSERT_TRUE(compositor_command("workspace vireo-elsewhere"));
    ASSERT_TRUE(wait_until([&] { return !focused(title); }, 10s)) << "the window kept the focus on another workspace";
    auto token = activation_token();
    ASSERT_TRUE(token) << "the compositor gave no activation token";
    // front() needs at least one notice, which the wait above ensured. The token is requested
    // after the workspace switch, while the window is out of focus.
    service.click(service.notices().front().id, *token);
    // The click has two separate effects, the page's onclick and the window's focus. Both use
    // EXPECT, so a failure of one still lets the other be checked.
    EXPECT_TRUE(host.wait_for("window.__clicked", 5s)) << "the click did not reach the page";
    EXPECT_TRUE(wait_until([&] { return focused(title); }, 10s))
        << "expected the window focused after the click; focused: " << compositor_focus(compositor_tree());
}

// The generator names the runs, so false appears as
// Channels/WaylandActivation.ASecondStartWithALaunchersTokenBringsTheWindowBack/NoSessionBus. Such
// names must be unique and hold no spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Channels, WaylandActivation, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "SessionBus" : "NoSessionBus"; });

}  // namespace
}  // namespace e2e
