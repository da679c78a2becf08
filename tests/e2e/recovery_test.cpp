// Failures the shell recovers from, in the real engine: an application
// address that refuses connections (the shell's own page, then the
// application as soon as it answers, without a click), a web process that
// dies (the page comes back and the bridge works), and closing the window
// while a slow command runs on the worker pool (a clean exit); a page that
// stops responding is asked about, never reloaded unasked.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>

#include "host.hpp"
#include "http_server.hpp"
#include "input.hpp"
#include "shell_widgets.hpp"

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

// The X id of a visible window of `pid` other than `main` (a dialog), or "".
std::string dialog_of(pid_t pid, const std::string& main) {
    auto out = run_capture({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)}, 3s);
    std::istringstream lines(out.value_or(""));
    for (std::string id; std::getline(lines, id);)
        if (!id.empty() && id != main) return id;
    return "";
}

const std::string kNotResponding = "vireo-unresponsive-question";

// Waits for "The page is not responding", pressing a key now and then: the
// engine notices an unresponsive web process when it has input for it, as a
// person's keys or clicks would be.
std::optional<ShellWidget> wait_not_responding(Host& host, std::chrono::milliseconds timeout) {
    std::optional<ShellWidget> question;
    std::string seen;
    wait_until(
        [&] {
            press({"a"});
            question = wait_widget(host, kNotResponding, "The page is not responding", seen, 0ms);
            return question.has_value();
        },
        timeout, 1s);
    return question;
}

// A page that computes for a long while is never reloaded by the shell: the
// person is asked, Wait (Escape) lets it finish with its state, Reload (a
// real click) ends its process and loads it anew.
TEST(Recovery, APageThatStopsRespondingIsAskedAboutNeverReloadedUnasked) {
    TempDir home;
    HttpServer server;
    server.page("/", "<!doctype html><title>hang</title><p>hang</p>");
    Host host(json::array({{{"label", "main"}, {"url", server.url("/")}, {"title", "vireo-e2e-hang"}}}), home.str());
    ASSERT_TRUE(host.wait_loaded(server.url("/")));
    const auto xid = find_window("vireo-e2e-hang");
    ASSERT_TRUE(xid);
    ASSERT_TRUE(activate(*xid));
    const pid_t pid = host.process().pid();

    // Busy for 32 s, then done: asked on the way, and Wait keeps the page.
    host.eval("window.marker = 'old page'; setTimeout(() => { const end = Date.now() + 32000;"
              "while (Date.now() < end) {} window.done = true; }, 100); return 1;");
    auto question = wait_not_responding(host, 30s);
    ASSERT_TRUE(question) << "no \"The page is not responding\" question within 30 s; stderr: "
                          << host.process().stderr_text();
    EXPECT_TRUE(question->button("_Wait") && question->button("_Reload")) << question->describe();
    const std::string dialog = dialog_of(pid, *xid);
    ASSERT_FALSE(dialog.empty()) << "the question has no window of its own";
    ASSERT_TRUE(activate(dialog));
    ASSERT_TRUE(press({"Escape"}));
    EXPECT_TRUE(host.wait_for("window.done === true", 30s)) << "the page did not finish its work after Wait";
    EXPECT_EQ(host.eval("return window.marker === undefined ? null : window.marker;"), "old page")
        << "the page was reloaded although the person chose to wait";
    std::string seen;
    EXPECT_TRUE(wait_until([&] { return dialog_of(pid, *xid).empty(); }, 10s))
        << "the question stayed after the page answered again";

    // Stuck for good: Reload, clicked, loads the page anew.
    host.eval("setTimeout(() => { for (;;) {} }, 100); return 1;");
    question = wait_not_responding(host, 40s);
    ASSERT_TRUE(question) << "no question for a page stuck in a loop; stderr: " << host.process().stderr_text();
    const std::string stuck = dialog_of(pid, *xid);
    ASSERT_FALSE(stuck.empty());
    ASSERT_TRUE(click_button(stuck, *question, "_Reload")) << "xdotool could not click Reload";
    ASSERT_TRUE(host.wait_for("document.readyState === 'complete' && window.marker === undefined && "
                              "!!window.__VIREO_INTERNALS__",
                              20s))
        << "Reload did not load the page anew";
    EXPECT_EQ(host.eval(kGreet), kGreeting);
}

// A page waiting on a question of the shell (the clipboard read blocks its
// web process until the person answers) is not hung: no "not responding"
// question and no reload, however long the person takes.
TEST(Recovery, APageWaitingOnAQuestionIsNeitherAskedAboutNorReloaded) {
    TempDir home;
    HttpServer server;
    server.page("/", "<!doctype html><title>paste</title><button id=read style='font-size: 20px'>Paste</button>"
                     "<script>document.getElementById('read').onclick = () => navigator.clipboard.readText()"
                     ".then(t => window.read = 'read', e => window.read = 'refused: ' + e);</script>");
    Host host(json::array({{{"label", "main"}, {"url", server.url("/")}, {"title", "vireo-e2e-paste"}}}), home.str());
    ASSERT_TRUE(host.wait_loaded(server.url("/")));
    const auto xid = find_window("vireo-e2e-paste");
    ASSERT_TRUE(xid);
    ASSERT_TRUE(activate(*xid));
    host.eval("window.marker = 'old page'; return 1;");
    ASSERT_TRUE(click_element(host, *xid, "document.getElementById('read')"));
    std::string seen;
    auto asked = wait_widget(host, "vireo-permission-question", "clipboard", seen);
    ASSERT_TRUE(asked) << "expected the clipboard question, saw: " << seen;

    // Longer than the shell waits before asking about a hung page.
    const bool hung_question = wait_until([&] { return press({"a"}) && dialog_of(host.process().pid(), *xid) != ""; },
                                          25s, 1s);
    EXPECT_FALSE(hung_question) << "the page waiting on the person was taken for hung";
    EXPECT_EQ(host.process().count_stderr("not responding"), 0u) << host.process().stderr_text();
    auto still = wait_widget(host, "vireo-permission-question", "clipboard", seen, 0ms);
    ASSERT_TRUE(still) << "the clipboard question went away while the person had not answered: " << seen;
    ASSERT_TRUE(click_button(*xid, *still, "Deny")) << "xdotool could not click Deny";
    EXPECT_TRUE(host.wait_for("window.read !== undefined", 10s)) << "the page's read was not answered";
    EXPECT_EQ(host.eval("return window.marker === undefined ? null : window.marker;"), "old page")
        << "the page was reloaded while it waited on the person";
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
