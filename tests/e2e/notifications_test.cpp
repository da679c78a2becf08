// Permission questions and notifications in the real engine: a page's
// request is put to the person as a question naming the site (Escape
// denies once, Allow holds for the run), and allowed notifications reach a
// stand-in notification service on a private session bus, whose clicks and
// closes reach the page.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>

#include "host.hpp"
#include "http_server.hpp"
#include "input.hpp"
#include "notification_service.hpp"
#include "session_bus.hpp"
#include "shell_widgets.hpp"

namespace e2e {
namespace {

const std::string kQuestion = "vireo-permission-question";

// The site's page: pressing its button asks for notifications (the engine
// wants a person's gesture); the answer lands in window.__answer. It asks on
// mousedown, not click: asked on click, the engine now and then saw no gesture
// when the test's polling scripts ran between press and release.
const std::string kPage = R"(<!doctype html><title>site</title>
<body style='font: 20px sans-serif; padding-top: 40px'>
<button id='ask' style='font-size: 20px'>Turn on notifications</button>
<script>
document.getElementById('ask').onmousedown = () => {
    window.__answer = undefined;
    Notification.requestPermission().then(a => window.__answer = a);
};
</script>)";

// A page on the test server in a window with its own session bus.
class SitePage : public ::testing::Test {
protected:
    void start(const std::string& title) {
        server_.page("/", kPage);
        host_ = std::make_unique<Host>(
            json::array(
                {{{"label", "main"}, {"url", server_.url("/")}, {"title", title}, {"width", 900}, {"height", 600}}}),
            home_.str(), std::map<std::string, std::string>{{"DBUS_SESSION_BUS_ADDRESS", bus_.address()}});
        ASSERT_TRUE(host_->wait_loaded(server_.url("/"))) << "stderr: " << host_->process().stderr_text();
        auto xid = find_window(title);
        ASSERT_TRUE(xid) << "no window titled " << title;
        xid_ = *xid;
    }

    // Asks for notifications and waits for the question, which must leave
    // the page's request unanswered, until its buttons take clicks.
    std::optional<ShellWidget> ask_and_see_question() {
        EXPECT_TRUE(ask()) << "xdotool could not click the page's button";
        // The site is named with its scheme and port: http://127.0.0.1:<port>.
        const std::string wants = server_.origin() + " wants to show notifications";
        std::string seen;
        auto question = wait_widget(*host_, kQuestion, wants, seen);
        EXPECT_TRUE(question) << "expected a question saying '" << wants << "', saw: " << seen
                              << "; the page's answer: " << host_->eval("return String(window.__answer);");
        if (question) {
            EXPECT_EQ(host_->eval("return String(window.__answer);"), "undefined") << "answered without the person";
            EXPECT_TRUE(question->button("Allow") && question->button("Deny")) << question->describe();
            question = wait_answerable(*host_, kQuestion, wants, seen);
            EXPECT_TRUE(question) << "the question's buttons never took clicks: " << seen;
        }
        return question;
    }

    bool ask() {
        return host_->wait_for("document.readyState === 'complete' && window.__answer === undefined", 10s) &&
               click_element(*host_, xid_, "document.getElementById('ask')");
    }

    json answer() { return host_->eval("return window.__answer === undefined ? null : window.__answer;"); }

    bool question_gone() {
        return wait_until(
            [&] {
                auto widgets = shell_widgets(*host_);
                return std::none_of(widgets.begin(), widgets.end(),
                                    [](const ShellWidget& w) { return w.name == kQuestion; });
            },
            5s);
    }

    SessionBus bus_;
    HttpServer server_;
    TempDir home_;
    std::unique_ptr<Host> host_;
    std::string xid_;
};

using PermissionQuestion = SitePage;
using Notifications = SitePage;

TEST_F(PermissionQuestion, NamesTheSiteEscapeDeniesOnceAndAnAllowHoldsForTheRun) {
    ASSERT_NO_FATAL_FAILURE(start("vireo-e2e-permission"));
    ASSERT_TRUE(ask_and_see_question());
    EXPECT_TRUE(screenshot((artefact_dir() / "permission-question.png").string()));
    ASSERT_TRUE(run_capture({"xdotool", "windowactivate", "--sync", xid_, "key", "Escape"}));
    EXPECT_TRUE(host_->wait_for("window.__answer !== undefined", 10s)) << "Escape left the request unanswered";
    EXPECT_EQ(answer(), "denied");
    EXPECT_TRUE(question_gone()) << "the question stayed after Escape";

    // Escape answered only that request: the next run of the page is asked again.
    ASSERT_EQ(host_->eval("setTimeout(() => location.reload(), 0); return true;"), true);
    auto question = ask_and_see_question();
    ASSERT_TRUE(question);
    ASSERT_TRUE(click_button(xid_, *question, "Allow")) << "xdotool could not click Allow";
    EXPECT_TRUE(host_->wait_for("window.__answer !== undefined", 10s)) << "Allow left the request unanswered";
    EXPECT_EQ(answer(), "granted");
    EXPECT_TRUE(question_gone()) << "the question stayed after Allow";

    // Asked again on the same site, after a reload too: answered at once.
    ASSERT_EQ(host_->eval("setTimeout(() => location.reload(), 0); return true;"), true);
    ASSERT_TRUE(ask()) << "xdotool could not click the page's button";
    EXPECT_TRUE(host_->wait_for("window.__answer !== undefined", 10s)) << "the remembered answer was not given";
    EXPECT_EQ(answer(), "granted");
    for (const ShellWidget& w : shell_widgets(*host_)) EXPECT_NE(w.name, kQuestion) << "asked again: " << w.describe();

    // A new web process (the old one ended) knows the answer before the
    // page asks: pages read Notification.permission first.
    std::vector<pid_t> pids;
    ASSERT_TRUE(wait_until([&] { return !(pids = web_processes(home_.str())).empty(); }, 5s))
        << "no WebKitWebProcess with this test's XDG_DATA_HOME was found";
    for (pid_t pid : pids) kill(pid, SIGKILL);
    ASSERT_TRUE(host_->wait_for("document.readyState === 'complete' && window.__answer === undefined && "
                                "!!window.__VIREO_INTERNALS__",
                                20s))
        << "the page was not reloaded in a new web process; stderr: " << host_->process().stderr_text();
    EXPECT_EQ(host_->eval("return Notification.permission;"), "granted");

    // No notification service on the bus: a notification is closed for the page.
    EXPECT_EQ(host_->eval("window.__events = []; const n = new Notification('nobody listens');"
                          "for (const t of ['show', 'close', 'error']) n.addEventListener(t, () => __events.push(t));"
                          "return true;"),
              true);
    EXPECT_TRUE(host_->wait_for("__events.includes('close')", 10s))
        << "events: " << host_->eval("return __events;").dump();

    // A question goes with the page that asked it.
    ASSERT_EQ(host_->eval("navigator.geolocation.getCurrentPosition(() => {}, () => {}); return true;"), true);
    std::string seen;
    EXPECT_TRUE(wait_widget(*host_, kQuestion, server_.origin() + " wants to know your location", seen))
        << "expected a question about the location, saw: " << seen;
    ASSERT_EQ(host_->eval("setTimeout(() => location.reload(), 0); return true;"), true);
    EXPECT_TRUE(question_gone()) << "the question stayed after its page went away";
}

TEST_F(Notifications, ReachTheDesktopServiceWhoseClicksAndClosesReachThePage) {
    NotificationService service(bus_.address());
    ASSERT_TRUE(service.ready()) << "the stand-in notification service did not take its name";
    ASSERT_NO_FATAL_FAILURE(start("vireo-e2e-notifications"));
    auto question = ask_and_see_question();
    ASSERT_TRUE(question);
    ASSERT_TRUE(click_button(xid_, *question, "Allow")) << "xdotool could not click Allow";
    ASSERT_TRUE(host_->wait_for("window.__answer === 'granted'", 10s)) << "the page's answer: " << answer();

    // Records each notification's events in order.
    ASSERT_EQ(host_->eval(R"(window.__events = [];
        window.notify = (title, body) => {
            const n = new Notification(title, {body, icon: '/icon.png'});
            for (const t of ['show', 'click', 'close', 'error']) n.addEventListener(t, () => __events.push(title + ':' + t));
            return n;
        };
        window.__first = notify('Build finished', '<b>3</b> tests & 1 warning');
        return true;)"),
              true);
    ASSERT_TRUE(service.wait_notices(1)) << "no Notify call reached the service; stderr: "
                                         << host_->process().stderr_text();
    const NotificationService::Notice first = service.notices()[0];
    EXPECT_EQ(first.app_name, "morvela");
    EXPECT_EQ(first.summary, "Build finished");
    // The service reads markup in bodies: the page's text arrives escaped.
    EXPECT_EQ(first.body, "&lt;b&gt;3&lt;/b&gt; tests &amp; 1 warning");
    EXPECT_EQ(first.actions, (std::vector<std::string>{"default", "Open"}));
    EXPECT_TRUE(std::ranges::count(first.hints, "image-data") == 1) << "the app's icon was not sent";
    EXPECT_TRUE(host_->wait_for("__events.includes('Build finished:show')", 5s))
        << "events: " << host_->eval("return __events;").dump();

    // A click on it reaches the page and brings the minimized window back.
    ASSERT_TRUE(run_capture({"xdotool", "windowminimize", "--sync", xid_}));
    service.click(first.id);
    EXPECT_TRUE(host_->wait_for("__events.includes('Build finished:click')", 5s))
        << "events: " << host_->eval("return __events;").dump();
    EXPECT_TRUE(wait_until([&] { return visible_windows(host_->process().pid()) == 1; }, 5s))
        << "the window stayed minimized after a click on its notification";
    service.dismiss(first.id);
    EXPECT_TRUE(host_->wait_for("__events.includes('Build finished:close')", 5s))
        << "events: " << host_->eval("return __events;").dump();

    // The page closing one takes it off the desktop.
    ASSERT_EQ(host_->eval("window.__second = notify('Second', 'body'); return true;"), true);
    ASSERT_TRUE(service.wait_notices(2)) << "the second notification did not arrive";
    const uint32_t second = service.notices()[1].id;
    ASSERT_EQ(host_->eval("__second.close(); return true;"), true);
    EXPECT_TRUE(wait_until([&] { return std::ranges::count(service.closed_by_client(), second) == 1; }, 5s))
        << "the service was not asked to close notification " << second;
}

// A page's notification of 70 MiB title and body: the message would be over
// the bus's limit, which drops the sending connection. The texts arrive cut,
// and the instance name stays held: a second start on the profile hands over.
TEST_F(Notifications, AHugeOneIsCutAndCostsNeitherTheBusNorTheInstanceName) {
    NotificationService service(bus_.address());
    ASSERT_TRUE(service.ready()) << "the stand-in notification service did not take its name";
    ASSERT_NO_FATAL_FAILURE(start("vireo-e2e-notifications-huge"));
    auto question = ask_and_see_question();
    ASSERT_TRUE(question);
    ASSERT_TRUE(click_button(xid_, *question, "Allow")) << "xdotool could not click Allow";
    ASSERT_TRUE(host_->wait_for("window.__answer === 'granted'", 10s)) << "the page's answer: " << answer();

    ASSERT_EQ(host_->eval("const big = 'x'.repeat(70 * 1024 * 1024);"
                          "window.__huge = new Notification('T' + big, {body: 'B' + big}); return true;"),
              true);
    ASSERT_TRUE(service.wait_notices(1, 30s))
        << "no Notify call reached the service; stderr: " << host_->process().stderr_text();
    const NotificationService::Notice huge = service.notices()[0];
    EXPECT_TRUE(huge.summary.size() <= 256 && huge.summary.starts_with("Txxx"))
        << "title of " << huge.summary.size() << " bytes: " << huge.summary.substr(0, 40);
    EXPECT_TRUE(huge.body.size() <= 4096 && huge.body.starts_with("Bxxx"))
        << "body of " << huge.body.size() << " bytes: " << huge.body.substr(0, 40);

    // Later notifications still reach the desktop.
    ASSERT_EQ(host_->eval("new Notification('After', {body: 'small'}); return true;"), true);
    ASSERT_TRUE(service.wait_notices(2)) << "a notification after the huge one did not arrive";
    EXPECT_EQ(service.notices()[1].summary, "After");

    const std::string second_title = "vireo-e2e-notifications-second";
    Process second({VIREO_TEST_HOST,
                    json::array({{{"label", "main"}, {"url", server_.url("/")}, {"title", second_title}}}).dump()},
                   {{"DBUS_SESSION_BUS_ADDRESS", bus_.address()},
                    {"XDG_DATA_HOME", home_.str()},
                    {"XDG_CACHE_HOME", home_.str() + "/cache"},
                    {"NO_AT_BRIDGE", "1"}});
    auto status = second.wait(10s);
    ASSERT_TRUE(status) << "the second start did not end; stderr: " << second.stderr_text();
    EXPECT_EQ(*status, 0) << "stderr: " << second.stderr_text();
    EXPECT_FALSE(find_window(second_title, 0ms).has_value()) << "the second start ran beside the first";
    EXPECT_FALSE(host_->process().wait(0ms).has_value()) << "the first instance ended";
}

}  // namespace
}  // namespace e2e
