// The main window of the real program, the profile folder, and start-up
// failures, against the real engine.
#include <gtest/gtest.h>

#include <filesystem>

#include "host.hpp"
#include "http_server.hpp"

namespace e2e {
namespace {

// Asks xprop for the state afresh on each call, so it can be polled. A window can be maximized in
// one direction alone, so both atoms must be present. A failed or timed-out xprop counts as not
// maximized.
bool maximized(const std::string& window) {
    auto state = run_capture({"xprop", "-id", window, "_NET_WM_STATE"}, 3s);
    return state && state->find("_NET_WM_STATE_MAXIMIZED_VERT") != std::string::npos &&
           state->find("_NET_WM_STATE_MAXIMIZED_HORZ") != std::string::npos;
}

// Gives the size as text such as 1200x800, taken from xdotool's report. Callers compare the whole
// string, so nothing may follow the size in the captured output. A failed run gives "?", which
// matches no size and still reads well in a failure message.
std::string inner_size(const std::string& window) {
    auto info = run_capture({"xdotool", "getwindowgeometry", window}, 3s);
    if (!info) return "?";
    auto at = info->find("Geometry: ");
    // 10 is the length of "Geometry: " with its space. Without that label the whole output is
    // returned, so the failure message shows what xdotool printed.
    return at == std::string::npos ? *info : info->substr(at + 10);
}

// Runs the program from start to exit in one go: the steps share one window, so un-maximizing has
// to come after the check of the maximized state, and closing comes last.
TEST(MainWindow, OpensMaximizedTitledAndClosesWithStatusZero) {
    TempDir home;
    // Arguments on the command line are ignored.
    Process app({MORVELA_EXE, "--unknown-option", "value"}, {{"XDG_DATA_HOME", home.str()}, {"NO_AT_BRIDGE", "1"}});
    auto window = find_window("morvela", 20s);
    ASSERT_TRUE(window) << "no window titled \"morvela\" appeared; stderr: " << app.stderr_text();

    // The window manager sets the state on its own time after the window appears, so the state is
    // polled for up to 10 s and not read once.
    EXPECT_TRUE(wait_until([&] { return maximized(*window); }, 10s))
        << "expected _NET_WM_STATE maximized, saw "
        << run_capture({"xprop", "-id", *window, "_NET_WM_STATE"}).value_or("?");
    EXPECT_TRUE(std::filesystem::is_directory(home.path() / "com.morvela.app"))
        << "the profile folder was not created under XDG_DATA_HOME";
    // WM_CLASS, instance and class, is the application identifier, the desktop
    // entry's name and its StartupWMClass.
    const std::string wm_class = run_capture({"xprop", "-id", *window, "WM_CLASS"}).value_or("?");
    EXPECT_EQ(wm_class, "WM_CLASS(STRING) = \"com.morvela.app\", \"com.morvela.app\"");

    // Leaving the maximized state restores the 1200x800 inner size.
    ASSERT_TRUE(run_capture({"wmctrl", "-i", "-r", *window, "-b", "remove,maximized_vert,maximized_horz"}));
    // wmctrl only sends a request and returns before the window has been resized, hence the
    // polling here too.
    EXPECT_TRUE(wait_until([&] { return inner_size(*window) == "1200x800"; }, 10s))
        << "expected inner size 1200x800 after un-maximize, saw " << inner_size(*window);

    // Closed through the window manager, as a user would.
    ASSERT_TRUE(run_capture({"wmctrl", "-i", "-c", *window}));
    auto status = app.wait(15s);
    ASSERT_TRUE(status) << "morvela did not exit within 15 s of closing its window";
    EXPECT_EQ(*status, 0) << "stderr: " << app.stderr_text();
    expect_clean_stderr(app);
}

// Two runs share one profile folder and one server. The server has to outlive both, since
// localStorage belongs to an origin and a different port would be a different origin.
TEST(MainWindow, StorageAndCookiesSurviveARestart) {
    TempDir home;
    HttpServer server;
    server.page("/", "<!doctype html><title>store</title><p>store</p>");
    json windows = json::array({{{"label", "main"}, {"url", server.url("/")}, {"title", "vireo-e2e-store"}}});
    {
        Host host(windows, home.str());
        ASSERT_TRUE(host.wait_loaded(server.url("/"))) << "the page did not load";
        // max-age makes the cookie persistent; a session cookie would end with the first run and
        // prove nothing about the profile folder.
        host.eval("localStorage.setItem('kept', 'yes'); document.cookie = 'kept=yes; max-age=3600; path=/';"
                  "return document.cookie;");
        auto window = find_window("vireo-e2e-store");
        ASSERT_TRUE(window);
        ASSERT_TRUE(run_capture({"wmctrl", "-i", "-c", *window}));
        // The first process must have exited before the second opens the same profile, and a
        // status other than 0 would leave it unclear whether its data had been stored.
        auto status = host.process().wait(15s);
        ASSERT_TRUE(status && *status == 0)
            << "the first run did not end cleanly; stderr: " << host.process().stderr_text();
    }
    Host host(windows, home.str());
    ASSERT_TRUE(host.wait_loaded(server.url("/")));
    EXPECT_EQ(host.eval("return localStorage.getItem('kept');"), "yes");
    EXPECT_EQ(host.eval("return document.cookie;"), "kept=yes");
}

TEST(MainWindow, WindowOpenOpensNothing) {
    TempDir home;
    HttpServer server;
    server.page("/", "<!doctype html><title>open</title><a id=a href='/x' target=_blank>x</a>");
    Host host(json::array({{{"label", "main"}, {"url", server.url("/")}, {"title", "vireo-e2e-open"}}}), home.str());
    ASSERT_TRUE(host.wait_loaded(server.url("/")));
    // eval passes back the result of the comparison, so the test sees a plain boolean and not a
    // window object.
    EXPECT_EQ(host.eval("return window.open('about:blank') === null;"), true);
    auto windows = run_capture({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(host.process().pid())});
    ASSERT_TRUE(windows);
    // xdotool prints one window id per line. The count of zero relies on the captured text having
    // no newline after its last id, so a single id holds none and two ids hold one.
    EXPECT_EQ(std::count(windows->begin(), windows->end(), '\n'), 0) << "more than one window: " << *windows;
}

// One run of the probe: the argument that picks the failure, and a piece of text its stderr must
// contain. A mode with several expected pieces has one row, and so one run, for each.
struct StartupCase {
    const char* mode;
    const char* expected_stderr;
};

class StartupFailure : public ::testing::TestWithParam<StartupCase> {};

// GoogleTest takes only letters, digits and underscores in parameter names, so the dash is
// replaced: "fail-context" becomes "fail_context_", ready for the row's index.
std::string GetParamName(std::string_view mode) {
    std::string name;
    for (char c : mode) name += c == '-' ? '_' : c;
    return name + "_";
}

// The probe must end by itself within 20 s with status 101. The row's own text is checked first,
// then the parts that are the same for all modes.
TEST_P(StartupFailure, ReportsAndExits101) {
    Process probe({VIREO_STARTUP_PROBE, GetParam().mode});
    auto status = probe.wait(20s);
    ASSERT_TRUE(status) << "the probe did not end";
    EXPECT_EQ(*status, 101);
    std::string err = probe.stderr_text();
    EXPECT_NE(err.find(GetParam().expected_stderr), std::string::npos) << "stderr: " << err;
    // Every fatal report names the thread, the location and ends with the hint.
    EXPECT_NE(err.find("fatal error in thread '"), std::string::npos) << err;
    // The newline in the pattern makes sure the location starts a line of its own.
    EXPECT_NE(err.find("\nat "), std::string::npos) << err;
    EXPECT_NE(err.find("VIREO_BACKTRACE=1"), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(
    Modes, StartupFailure,
    ::testing::Values(
        StartupCase{"fail-context", "thread 'vireo-context'"},
        StartupCase{"fail-context", "the context builder failed on purpose\n"},
        StartupCase{"fail-context", "failed to create the generated application context\n"},
        StartupCase{"fail-thread", "thread 'main'"},
        StartupCase{"fail-thread", "unable to create thread with 8MiB stack: "},
        StartupCase{"throw-context", "thread 'vireo-context'"},
        StartupCase{"throw-context", "failed to create the generated application context\n"},
        StartupCase{"throw-setup",
                    "error while running the application: the shell could not be built: the extension's set-up "
                    "failed on purpose\n"},
        StartupCase{"throw-scripts",
                    "error while running the application: the shell could not be built: unknown failure\n"}),
    [](const auto& info) {
        // The index keeps names unique where a mode has several rows: the first two are
        // fail_context_0 and fail_context_1.
        std::string name = GetParamName(info.param.mode) + std::to_string(info.index);
        return name;
    });

// ulimit counts in KiB, so 65536 sets a 64 MiB limit, which glibc takes as the default thread
// stack size. exec keeps that limit for the probe; $0 is the argument after the script, the
// probe's path.
TEST(Startup, ContextIsBuiltOnA8MiBNamedThread) {
    // A different default thread stack in the environment changes nothing.
    Process probe({"sh", "-c", "ulimit -s 65536 && exec \"$0\" stack", VIREO_STARTUP_PROBE});
    auto status = probe.wait(20s);
    ASSERT_TRUE(status && *status == 0) << probe.stderr_text();
    auto out = probe.read_line(1s);
    ASSERT_TRUE(out);
    // 8 MiB is 8 * 1024 * 1024 = 8388608 bytes; a thread made with the default size would show the
    // limit set above.
    EXPECT_EQ(*out, "stack=8388608 name=vireo-context");
    // The second line shows that naming the context thread left the main thread's name alone. A
    // missing line becomes an empty string and fails the comparison.
    EXPECT_EQ(probe.read_line(1s).value_or(""), "main=main");
}

// Uses a mode that fails on purpose, with the variable named by the hint set. The exit status is
// left to the parameterized test.
TEST(Startup, FatalHintPrintsACallStack) {
    Process probe({VIREO_STARTUP_PROBE, "fail-context"}, {{"VIREO_BACKTRACE", "1"}});
    ASSERT_TRUE(probe.wait(20s));
    EXPECT_NE(probe.stderr_text().find("call stack:\n"), std::string::npos) << probe.stderr_text();
}

}  // namespace
}  // namespace e2e
