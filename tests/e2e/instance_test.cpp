// One instance per user and profile: a second start on the same data home
// hands over to the running process, with its launcher's startup id, and the
// running window comes back from minimized to the front; the second start
// ends with status 0 without a window; a start on another data
// home runs beside it. With a session bus and without one.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "host.hpp"
#include "input.hpp"
#include "session_bus.hpp"

namespace e2e {
namespace {

std::string net_wm_state(const std::string& xid) {
    return run_capture({"xprop", "-id", xid, "_NET_WM_STATE"}, 3s).value_or("?");
}

std::string active_window() {
    auto out = run_capture({"xprop", "-root", "_NET_ACTIVE_WINDOW"}, 3s).value_or("?");
    auto at = out.find("0x");
    return at == std::string::npos ? out : out.substr(at);
}

// xprop writes ids as 0x..., xdotool as decimal.
std::string hex_id(const std::string& decimal) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", std::stoul(decimal));
    return text;
}

json one_window(const std::string& title) {
    return json::array({{{"label", "main"}, {"url", "index.html"}, {"title", title}, {"width", 640}, {"height", 400}}});
}

class OneInstance : public ::testing::TestWithParam<bool> {};

TEST_P(OneInstance, ASecondStartHandsOverAndAnotherProfileRunsBeside) {
    std::unique_ptr<SessionBus> bus;
    std::map<std::string, std::string> env{{"DBUS_SESSION_BUS_ADDRESS", ""}};
    if (GetParam()) {
        bus = std::make_unique<SessionBus>();
        env["DBUS_SESSION_BUS_ADDRESS"] = bus->address();
    }
    TempDir home, other_home;
    const std::string title = std::string("vireo-e2e-instance-") + (GetParam() ? "bus" : "socket");
    Host first(one_window(title), home.str(), env);
    auto xid = find_window(title);
    ASSERT_TRUE(xid) << "stderr: " << first.process().stderr_text();
    ASSERT_TRUE(run_capture({"xdotool", "windowminimize", "--sync", *xid}));
    ASSERT_TRUE(wait_until([&] { return net_wm_state(*xid).find("_NET_WM_STATE_HIDDEN") != std::string::npos; }, 5s))
        << "the window did not minimize: " << net_wm_state(*xid);

    // Same data home: hands over, no window, status 0.
    std::map<std::string, std::string> second_env = env;
    second_env.emplace("XDG_DATA_HOME", home.str());
    second_env.emplace("NO_AT_BRIDGE", "1");
    // The launcher's startup id (X11 startup notification) goes with the
    // hand-over; the holder gives it to its window.
    const std::string startup_id = title + "-launcher_TIME0";
    second_env.emplace("DESKTOP_STARTUP_ID", startup_id);
    Process second({VIREO_TEST_HOST, one_window(title + "-second").dump()}, second_env);
    auto status = second.wait(10s);
    ASSERT_TRUE(status) << "the second start did not end; stderr: " << second.stderr_text();
    EXPECT_EQ(*status, 0) << "stderr: " << second.stderr_text();
    EXPECT_FALSE(second.read_line(0ms).has_value()) << "the second start reported ready: it opened its windows";
    EXPECT_FALSE(find_window(title + "-second", 0ms).has_value()) << "the second start showed a window";
    expect_clean_stderr(second);

    const std::string hex = hex_id(*xid);
    EXPECT_TRUE(wait_until(
        [&] { return net_wm_state(*xid).find("_NET_WM_STATE_HIDDEN") == std::string::npos && active_window() == hex; },
        10s))
        << "expected window " << hex << " restored and active; its state: " << net_wm_state(*xid)
        << ", active window: " << active_window();

    const std::string expected_id = "_NET_STARTUP_ID(UTF8_STRING) = \"" + startup_id + "\"";
    std::string seen_id;
    EXPECT_TRUE(wait_until(
        [&] {
            seen_id = run_capture({"xprop", "-id", *xid, "_NET_STARTUP_ID"}, 3s).value_or("?");
            return seen_id == expected_id;
        },
        5s))
        << "expected the window to carry the launcher's startup id " << expected_id << ", saw " << seen_id;

    // Another data home: a second window of its own.
    Host other(one_window(title + "-other"), other_home.str(), env);
    EXPECT_TRUE(find_window(title + "-other").has_value())
        << "a start on another data home showed no window; stderr: " << other.process().stderr_text();
    EXPECT_FALSE(first.process().wait(0ms).has_value()) << "the first instance ended";
}

INSTANTIATE_TEST_SUITE_P(Channels, OneInstance, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "SessionBus" : "NoSessionBus"; });

}  // namespace
}  // namespace e2e
