// One instance per user and profile: a second start on the same data home
// hands over to the running process, with its launcher's startup id, and the
// running window comes back from minimized to the front; the second start
// ends with status 0 without a window; a start on another data home runs
// beside it. With a session bus and without one. A holder that does not
// answer is given up on quickly; without a bus, another user cannot take or
// answer the claim, and no bus or accessibility service is left running.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "core/desktop/instance.hpp"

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

// A holder that stopped (SIGSTOP: it never answers) is given up on within the
// start's bound, with status 101 and a reason, not after a wait per attempt.
TEST_P(OneInstance, AHolderThatDoesNotAnswerIsGivenUpOnQuickly) {
    std::unique_ptr<SessionBus> bus;
    TempDir home, runtime;
    std::map<std::string, std::string> env{{"DBUS_SESSION_BUS_ADDRESS", ""}, {"XDG_RUNTIME_DIR", runtime.str()}};
    if (GetParam()) {
        bus = std::make_unique<SessionBus>();
        env["DBUS_SESSION_BUS_ADDRESS"] = bus->address();
    }
    const std::string title = std::string("vireo-e2e-hung-holder-") + (GetParam() ? "bus" : "socket");
    Host first(one_window(title), home.str(), env);
    ASSERT_TRUE(find_window(title)) << "stderr: " << first.process().stderr_text();
    ASSERT_EQ(kill(first.process().pid(), SIGSTOP), 0);

    std::map<std::string, std::string> second_env = env;
    second_env.emplace("XDG_DATA_HOME", home.str());
    second_env.emplace("NO_AT_BRIDGE", "1");
    Process second({VIREO_TEST_HOST, one_window(title + "-second").dump()}, second_env);
    // The old wait was 5 s per attempt, 25.9 s in all.
    auto status = second.wait(8s);
    kill(first.process().pid(), SIGCONT);
    ASSERT_TRUE(status) << "the second start still waits on a holder that does not answer";
    EXPECT_EQ(*status, 101) << "stderr: " << second.stderr_text();
    EXPECT_NE(second.stderr_text().find("does not answer"), std::string::npos) << second.stderr_text();
    EXPECT_FALSE(find_window(title + "-second", 0ms).has_value()) << "the second start ran beside the first";
}

INSTANTIATE_TEST_SUITE_P(Channels, OneInstance, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "SessionBus" : "NoSessionBus"; });

// Without a session bus: another user of the machine who listens first on
// the name the socket channel used to take (an abstract socket, which any user
// can bind) and answers every request neither ends a start nor takes its place.
TEST(OneInstanceWithoutBus, AnotherUsersSocketCannotAnswerTheClaim) {
    TempDir home, runtime;
    const std::string name = vireo::instance_name("com.morvela.app", (home.path() / "com.morvela.app").string()) + "-" +
                             std::to_string(getuid());
    // As user nobody: binds "\0<name>" and answers each connection with a byte.
    const std::string squat = "import socket\n"
                              "s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)\n"
                              "s.bind('\\0" +
                              name +
                              "')\n"
                              "s.listen(8)\n"
                              "print('listening', flush=True)\n"
                              "while True:\n"
                              "    c, _ = s.accept()\n"
                              "    c.send(b'p')\n"
                              "    c.close()\n";
    Process squatter({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/python3", "-c", squat});
    auto line = squatter.read_line(10s);
    ASSERT_TRUE(line && *line == "listening") << "the other user's socket did not listen: " << squatter.stderr_text();

    const std::string title = "vireo-e2e-instance-squatted";
    Host host(one_window(title), home.str(), {{"DBUS_SESSION_BUS_ADDRESS", ""}, {"XDG_RUNTIME_DIR", runtime.str()}});
    EXPECT_TRUE(find_window(title).has_value())
        << "the start showed no window; status " << host.process().wait(0ms).value_or(-1)
        << "; stderr: " << host.process().stderr_text();
    EXPECT_FALSE(host.process().wait(0ms).has_value()) << "the start ended: the other user's socket answered it";
}

// The processes (pid and name) whose environment holds `entry`.
std::vector<std::string> processes_with(const std::string& entry) {
    std::vector<std::string> found;
    for (const auto& dir : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = dir.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream environ(dir.path() / "environ", std::ios::binary);
        for (std::string e; std::getline(environ, e, '\0');) {
            if (e != entry) continue;
            std::ifstream comm(dir.path() / "comm");
            std::string what;
            std::getline(comm, what);
            found.push_back(pid + " " + what);
            break;
        }
    }
    return found;
}

// No session bus in the environment, accessibility on: morvela starts no bus
// and no accessibility service of its own, so none is left once it ends.
TEST(OneInstanceWithoutBus, StartsNoBusAndLeavesNoProcessBehind) {
    TempDir home, runtime;
    const std::string title = "vireo-e2e-no-bus";
    Process host(
        {"env", "-u", "DBUS_SESSION_BUS_ADDRESS", "-u", "NO_AT_BRIDGE", VIREO_TEST_HOST, one_window(title).dump()},
        {{"XDG_DATA_HOME", home.str()}, {"XDG_CACHE_HOME", home.str() + "/cache"}, {"XDG_RUNTIME_DIR", runtime.str()}});
    auto ready = host.read_line(30s);
    ASSERT_TRUE(ready && ready->find("\"ready\"") != std::string::npos) << "stderr: " << host.stderr_text();
    auto xid = find_window(title);
    ASSERT_TRUE(xid) << "stderr: " << host.stderr_text();
    ASSERT_TRUE(run_capture({"wmctrl", "-i", "-c", *xid}));
    auto status = host.wait(15s);
    ASSERT_TRUE(status) << "the program did not end after its window closed";
    EXPECT_EQ(*status, 0) << host.stderr_text();
    std::vector<std::string> left;
    EXPECT_TRUE(wait_until([&] { return (left = processes_with("XDG_DATA_HOME=" + home.str())).empty(); }, 10s))
        << "still running after the program ended: " << ::testing::PrintToString(left);
    for (const std::string& p : left) kill(std::stoi(p), SIGKILL);
}

}  // namespace
}  // namespace e2e
