// Failures the shell recovers from, in the real engine: an application
// address that refuses connections (the shell's own page, then the
// application as soon as it answers, without a click), a web process that
// dies (the page comes back and the bridge works), and closing the window
// while a slow command runs on the worker pool (a clean exit).
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>

#include "host.hpp"
#include "http_server.hpp"
#include "input.hpp"

namespace e2e {
namespace {

const std::string kGreeting = "Hello, back! You've been greeted from C++!";
const std::string kGreet = "return await window.__VIREO_INTERNALS__.invoke('greet', {name: 'back'});";

// Saves a picture of window `xid` to `name` once it shows the page's
// `background` (hex, at a corner) and more than that plain colour (its text).
bool screenshot_painted(const std::string& xid, const std::string& name, const std::string& background) {
    const std::string shot = (artefact_dir() / name).string();
    return wait_until(
        [&] {
            if (!run_capture({"import", "-window", xid, shot}, 10s)) return false;
            auto seen = run_capture({"convert", shot, "-format", "%[hex:p{10,10}] %k", "info:"}, 5s);
            if (!seen || seen->rfind(background, 0) != 0) return false;
            return std::stoi(seen->substr(seen->find(' ') + 1)) > 16;
        },
        10s, 200ms);
}

// A port on 127.0.0.1 that nothing listens on (a server held it a moment ago).
int closed_port() {
    HttpServer probe;
    return probe.port();
}

TEST(Recovery, UnreachableAddressShowsOwnPageThenLoadsWhenTheServerAnswers) {
    TempDir home;
    const int port = closed_port();
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
    Host host(json::array({{{"label", "main"}, {"url", url}, {"title", "vireo-e2e-unreachable"}}}), home.str());

    ASSERT_TRUE(
        host.wait_for("document.title === 'Cannot reach the application' && !!document.getElementById('retry')", 20s))
        << "expected the shell's unreachable page; saw title " << host.try_eval("return document.title;").value
        << "; stderr: " << host.process().stderr_text();
    const json page = host.eval(R"(
        return {reason: document.getElementById('reason').textContent,
                retry: document.getElementById('retry').getAttribute('href'),
                background: getComputedStyle(document.documentElement).backgroundColor};
    )");
    EXPECT_NE(page["reason"].get<std::string>().find("refused"), std::string::npos) << page;
    EXPECT_EQ(page["retry"], url);
    EXPECT_EQ(page["background"], "rgb(246, 246, 246)");
    const auto xid = find_window("vireo-e2e-unreachable");
    ASSERT_TRUE(xid);
    EXPECT_TRUE(screenshot_painted(*xid, "unreachable-light.png", "F6F6F6")) << "the page's text was never painted";

    // The dark preference gives the page the application's dark look.
    ASSERT_TRUE(host.request({{"op", "dark"}, {"on", true}}).ok);
    EXPECT_TRUE(host.wait_for("getComputedStyle(document.documentElement).backgroundColor === 'rgb(47, 47, 47)'", 5s))
        << "the page did not follow the dark preference";
    EXPECT_TRUE(screenshot_painted(*xid, "unreachable-dark.png", "2F2F2F")) << "the page's text was never painted";

    // The application starts answering: it loads by itself, bridge and all.
    HttpServer server(port);
    server.page("/", "<!doctype html><title>the application</title><p>up</p>");
    ASSERT_TRUE(host.wait_for("document.title === 'the application'", 45s))
        << "the application did not load after its server started; title "
        << host.try_eval("return document.title;").value;
    EXPECT_EQ(host.eval(kGreet), kGreeting);
}

TEST(Recovery, PageComesBackAfterItsWebProcessIsKilled) {
    TempDir home;
    HttpServer server;
    server.page("/", "<!doctype html><title>crash</title><p>crash</p>");
    Host host(json::array({{{"label", "main"}, {"url", server.url("/")}, {"title", "vireo-e2e-crash"}}}), home.str());
    ASSERT_TRUE(host.wait_loaded(server.url("/")));
    host.eval("window.marker = 'old page'; return 1;");

    std::vector<pid_t> pids;
    ASSERT_TRUE(wait_until([&] { return !(pids = web_processes(home.str())).empty(); }, 5s))
        << "no WebKitWebProcess with this test's XDG_DATA_HOME was found";
    for (pid_t pid : pids) kill(pid, SIGKILL);

    EXPECT_TRUE(host.process().wait_stderr("the web process of window 'main' crashed; reloading the page", 10s))
        << "stderr: " << host.process().stderr_text();
    ASSERT_TRUE(host.wait_for("document.readyState === 'complete' && window.marker === undefined && "
                              "!!window.__VIREO_INTERNALS__",
                              20s))
        << "the page was not reloaded in a new web process";
    EXPECT_EQ(host.eval(kGreet), kGreeting);
    EXPECT_EQ(host.process().count_stderr("the web process of window"), 1u) << host.process().stderr_text();
}

// A page stuck in a loop: the engine reports its web process unresponsive;
// after a few reports the shell ends the process and reloads the page.
TEST(Recovery, PageStuckInALoopIsReloaded) {
    TempDir home;
    HttpServer server;
    server.page("/", "<!doctype html><title>hang</title><p>hang</p>");
    Host host(json::array({{{"label", "main"}, {"url", server.url("/")}, {"title", "vireo-e2e-hang"}}}), home.str());
    ASSERT_TRUE(host.wait_loaded(server.url("/")));
    const auto xid = find_window("vireo-e2e-hang");
    ASSERT_TRUE(xid);
    ASSERT_TRUE(activate(*xid));
    host.eval("window.marker = 'old page'; setTimeout(() => { for (;;) {} }, 100); return 1;");
    // The engine notices an unresponsive web process when it has input for
    // it, as a person's keys or clicks would be: press a key now and then.
    const bool reloaded = wait_until(
        [&] {
            press({"a"});
            return host.process().wait_stderr("the page of window 'main' is not responding; reloading it", 1s);
        },
        40s);
    EXPECT_TRUE(reloaded) << "stderr: " << host.process().stderr_text();
    ASSERT_TRUE(host.wait_for("document.readyState === 'complete' && window.marker === undefined && "
                              "!!window.__VIREO_INTERNALS__",
                              20s))
        << "the page stuck in a loop was not reloaded";
    EXPECT_EQ(host.eval(kGreet), kGreeting);
}

TEST(Recovery, ClosingTheWindowWhileSlowCommandsRunExitsCleanly) {
    TempDir home;
    Host host(json::array({{{"label", "main"}, {"url", "index.html"}, {"title", "vireo-e2e-slow"}}}), home.str());
    ASSERT_TRUE(host.wait_loaded("vireo://localhost/index.html"));
    // More slow calls than workers: some run, some wait in the queue.
    host.eval(R"(
        window.slow = [];
        for (let i = 0; i < 6; i++)
          window.__VIREO_INTERNALS__.invoke('plugin:test-slow|wait', {ms: 1500}).then(v => window.slow.push(v));
        return 1;
    )");
    auto window = find_window("vireo-e2e-slow");
    ASSERT_TRUE(window);
    ASSERT_TRUE(run_capture({"wmctrl", "-i", "-c", *window}));
    auto status = host.process().wait(20s);
    ASSERT_TRUE(status) << "the shell did not exit after its window closed";
    EXPECT_EQ(*status, 0) << "stderr: " << host.process().stderr_text();
}

}  // namespace
}  // namespace e2e
