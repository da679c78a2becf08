// Permission questions a hostile page cannot trick, in the real engine with
// real input: an answer holds only for the site of the document that asked
// (not for another site that is navigating to it, not for every opaque
// document at once), and input that began before a question was shown
// cannot answer it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "host.hpp"
#include "http_server.hpp"
#include "input.hpp"
#include "notification_service.hpp"
#include "session_bus.hpp"
#include "shell_widgets.hpp"

namespace e2e {
namespace {

const std::string kQuestion = "vireo-permission-question";

// Asks for the location; window.__where becomes 'denied' (the permission was
// refused) or 'granted' (it passed: a position, or no position source).
const std::string kAskLocation = R"(window.__where = undefined;
    navigator.geolocation.getCurrentPosition(() => window.__where = 'granted',
        e => window.__where = e.code === e.PERMISSION_DENIED ? 'denied' : 'granted', {timeout: 3000});)";

// A page whose button asks for notifications and the location on mousedown
// (the engine wants a person's gesture for notifications).
std::string asking_page(const std::string& title) {
    return "<!doctype html><title>" + title + R"(</title>
<body style='font: 20px sans-serif; padding-top: 40px'>
<button id='ask' style='font-size: 20px'>Ask</button>
<script>
document.getElementById('ask').onmousedown = () => {
    window.__notify = undefined;
    Notification.requestPermission().then(a => window.__notify = a);
    )" + kAskLocation +
           R"(
};
</script>)";
}

// A page whose button asks for the location on mousedown.
const std::string kLocationPage = R"(<!doctype html><title>site</title>
<body style='font: 20px sans-serif; padding-top: 40px'>
<button id='ask' style='font-size: 20px'>Where am I</button>
<script>document.getElementById('ask').onmousedown = () => {)" +
                                  kAskLocation + R"(};</script>)";

class Questions : public ::testing::Test {
protected:
    void start(const std::string& title, const std::string& url) {
        title_ = title;
        host_ = std::make_unique<Host>(
            json::array({{{"label", "main"}, {"url", url}, {"title", title}, {"width", 900}, {"height", 600}}}),
            home_.str(), std::map<std::string, std::string>{{"DBUS_SESSION_BUS_ADDRESS", bus_.address()}});
        ASSERT_TRUE(host_->wait_loaded(url)) << "stderr: " << host_->process().stderr_text();
        auto xid = find_window(title);
        ASSERT_TRUE(xid) << "no window titled " << title;
        xid_ = *xid;
    }

    std::vector<ShellWidget> questions() {
        std::vector<ShellWidget> found;
        for (ShellWidget& w : shell_widgets(*host_))
            if (w.name == kQuestion) found.push_back(std::move(w));
        return found;
    }

    std::string describe_questions() {
        std::string text;
        for (const ShellWidget& w : questions()) text += w.describe() + "; ";
        return text.empty() ? "no question" : text;
    }

    // Waits for the question saying `text` to take clicks, then clicks `button`.
    void answer(const std::string& text, const std::string& button) {
        std::string seen;
        auto question = wait_answerable(*host_, kQuestion, text, seen);
        ASSERT_TRUE(question) << "expected a question saying '" << text << "', saw: " << seen;
        ASSERT_TRUE(click_button(xid_, *question, button)) << "xdotool could not click " << button;
        ASSERT_TRUE(wait_until(
            [&] {
                auto now = questions();
                return std::none_of(now.begin(), now.end(),
                                    [&](const ShellWidget& w) { return std::ranges::count(w.texts, text) > 0; });
            },
            5s))
            << "the question '" << text << "' stayed after " << button << ": " << describe_questions();
    }

    // Reloads the page and waits for the new document.
    void reload() {
        ASSERT_EQ(host_->eval("window.__old = true; setTimeout(() => location.reload(), 0); return true;"), true);
        ASSERT_TRUE(host_->wait_for("document.readyState === 'complete' && window.__old === undefined", 10s))
            << "the page was not reloaded";
    }

    // Escape, once per question shown, until none is left.
    void dismiss_all() {
        for (size_t shown = questions().size(); shown > 0; shown = questions().size()) {
            ASSERT_TRUE(run_capture({"xdotool", "windowactivate", "--sync", xid_, "key", "Escape"}));
            ASSERT_TRUE(wait_until([&] { return questions().size() < shown; }, 5s))
                << "Escape left " << describe_questions();
        }
    }

    // The centre of the page's button in the window (the view starts below
    // the questions shown above it).
    std::optional<Point> button_centre() {
        auto centre = centre_of(*host_, "document.getElementById('ask')");
        EvalResult offset = host_->request(json{{"op", "view-offset"}, {"title", title_}}, 5s);
        if (!centre || !offset.ok || !offset.value.is_array()) return std::nullopt;
        return Point{centre->x + offset.value[0].get<int>(), centre->y + offset.value[1].get<int>()};
    }

    bool click_page_button() {
        auto at = button_centre();
        return at && click(xid_, *at);
    }

    // Moves the page's button so its centre is at `at` in the window.
    void place_button(const ShellButton& at) {
        const std::string button = "document.getElementById('ask')";
        int left = at.x - 30, top = at.y - 12;
        for (int step = 0; step < 2; ++step) {
            ASSERT_EQ(host_->eval("const b = " + button + "; b.style.position = 'absolute'; b.style.left = '" +
                                  std::to_string(left) + "px'; b.style.top = '" + std::to_string(top) +
                                  "px'; b.style.width = '60px'; b.style.height = '24px'; return true;"),
                      true);
            auto centre = button_centre();
            ASSERT_TRUE(centre) << "the page's button has no box";
            if (centre->x == at.x && centre->y == at.y) return;
            left += at.x - centre->x;  // rounding of the box's centre
            top += at.y - centre->y;
        }
        auto centre = button_centre();
        ASSERT_TRUE(centre && std::abs(centre->x - at.x) <= 1 && std::abs(centre->y - at.y) <= 1)
            << "the page's button is not at " << at.x << "," << at.y;
    }

    json value(const std::string& name) { return host_->eval("return window." + name + " ?? null;"); }

    SessionBus bus_;
    TempDir home_;
    std::unique_ptr<Host> host_;
    std::string xid_;
    std::string title_;
};

using QuestionSite = Questions;
using QuestionInput = Questions;

// The application allows notifications and the location; another site then
// shown in the view starts a navigation back to the application (which
// answers slowly) and asks while it is pending: it is refused without a
// question, and its notification never reaches the desktop.
TEST_F(QuestionSite, AnotherSiteNavigatingToTheAppDoesNotActUnderItsAnswer) {
    NotificationService service(bus_.address());
    ASSERT_TRUE(service.ready()) << "the stand-in notification service did not take its name";
    HttpServer app, other;
    app.page("/", asking_page("app"));
    app.hold("/slow");
    other.page("/", asking_page("other"));
    ASSERT_NO_FATAL_FAILURE(start("vireo-e2e-question-site", app.url("/")));

    ASSERT_TRUE(click_element(*host_, xid_, "document.getElementById('ask')")) << "xdotool could not click";
    ASSERT_NO_FATAL_FAILURE(answer(app.origin() + " wants to show notifications", "Allow"));
    ASSERT_NO_FATAL_FAILURE(answer(app.origin() + " wants to know your location", "Allow"));
    ASSERT_TRUE(host_->wait_for("window.__notify !== undefined && window.__where !== undefined", 10s));
    ASSERT_EQ(value("__notify"), "granted");
    ASSERT_EQ(value("__where"), "granted");

    ASSERT_EQ(host_->eval("setTimeout(() => location = " + json(other.url("/")).dump() + ", 0); return true;"), true);
    ASSERT_TRUE(host_->wait_loaded(other.url("/")));
    // The other site starts its way back to the application, which holds the
    // answer: through a redirect to an address of the app that answers slowly.
    other.redirect("/back", app.url("/slow"));
    ASSERT_EQ(host_->eval("setTimeout(() => location = " + json(other.url("/back")).dump() + ", 0); return true;"),
              true);
    ASSERT_TRUE(wait_until([&] { return app.held() > 0; }, 10s)) << "the navigation to the app never started";
    ASSERT_EQ(host_->eval("return location.origin;"), other.origin()) << "the other site's page is gone";

    // While it is pending: the location, and (with a person's click) notifications.
    ASSERT_EQ(host_->eval(kAskLocation + "return true;"), true);
    ASSERT_TRUE(click_element(*host_, xid_, "document.getElementById('ask')")) << "xdotool could not click";
    ASSERT_TRUE(host_->wait_for("window.__notify !== undefined && window.__where !== undefined", 10s))
        << "the pending requests were not answered; questions: " << describe_questions();
    EXPECT_EQ(value("__where"), "denied") << "the other site got the location under the app's answer";
    EXPECT_EQ(value("__notify"), "denied") << "the other site got notifications under the app's answer";
    EXPECT_TRUE(questions().empty()) << "expected no question while the navigation is pending, saw "
                                     << describe_questions();

    // Its notification is refused by the engine and never reaches the desktop.
    ASSERT_EQ(host_->eval("window.__events = []; const n = new Notification('from the other site');"
                          "for (const t of ['show', 'error', 'close']) n.addEventListener(t, () => __events.push(t));"
                          "return true;"),
              true);
    EXPECT_TRUE(host_->wait_for("__events.length > 0", 10s)) << "the notification got no event";
    EXPECT_EQ(host_->eval("return __events;"), json::array({"error"}));
    EXPECT_TRUE(service.notices().empty())
        << "a notification of the other site reached the desktop: " << service.notices()[0].summary;
}

// A blob: document has the site of the document that made it: the
// application's is asked about under the application's name, and its answer
// holds neither for another site's blob: document nor for an address of
// that site with a backslash in its query.
TEST_F(QuestionSite, OpaqueLookingDocumentsAreKeptUnderTheirOwnSite) {
    HttpServer app, other, third;
    for (HttpServer* server : {&app, &other, &third}) server->page("/", asking_page("page"));
    ASSERT_NO_FATAL_FAILURE(start("vireo-e2e-question-blob", app.url("/")));
    const std::string to_blob =
        "setTimeout(() => location = URL.createObjectURL(new Blob(['<!doctype html><title>blob</title>"
        "<p>made here'], {type: 'text/html'})), 0); return true;";
    const std::string in_blob = "location.protocol === 'blob:' && document.readyState === 'complete'";

    ASSERT_EQ(host_->eval(to_blob), true);
    ASSERT_TRUE(host_->wait_for(in_blob, 10s)) << "no blob: document; at " << host_->eval("return location.href;");
    ASSERT_EQ(host_->eval(kAskLocation + "return true;"), true);
    ASSERT_NO_FATAL_FAILURE(answer(app.origin() + " wants to know your location", "Allow"));
    ASSERT_TRUE(host_->wait_for("window.__where !== undefined", 10s));
    EXPECT_EQ(value("__where"), "granted");

    const struct {
        std::string what;
        HttpServer* site;
        std::string path;  // loaded first; a blob: document is made there when `blob`
        bool blob;
    } cases[] = {
        {"another site's blob: document", &other, "/", true},
        {"another site's address with a backslash in its query", &third, "/?q=a\\b", false},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(host_->eval("setTimeout(() => location = " + json(c.site->url(c.path)).dump() + ", 0); return true;"),
                  true);
        ASSERT_TRUE(host_->wait_for(
            "location.origin === " + json(c.site->origin()).dump() + " && document.readyState === 'complete'", 10s))
            << c.what << ": at " << host_->eval("return location.href;");
        if (c.blob) {
            ASSERT_EQ(host_->eval(to_blob), true);
            ASSERT_TRUE(host_->wait_for(in_blob, 10s)) << c.what << ": at " << host_->eval("return location.href;");
        }
        ASSERT_EQ(host_->eval(kAskLocation + "return true;"), true);
        std::string seen;
        EXPECT_TRUE(wait_widget(*host_, kQuestion, c.site->origin() + " wants to know your location", seen))
            << c.what << ": expected a question naming " << c.site->origin() << ", saw: " << seen
            << "; the page's answer: " << value("__where");
        EXPECT_EQ(value("__where"), nullptr) << c.what << " was answered without a question";
        ASSERT_TRUE(run_capture({"xdotool", "windowactivate", "--sync", xid_, "key", "Escape"}));
        EXPECT_TRUE(host_->wait_for("window.__where !== undefined", 10s)) << c.what << ": Escape left it unanswered";
        EXPECT_EQ(value("__where"), "denied") << c.what;
    }
}

// The page's button asks whatever window.__press asks, on mousedown.
const std::string kPressPage = R"(<!doctype html><title>site</title>
<body style='font: 20px sans-serif; padding-top: 40px'>
<button id='ask' style='font-size: 20px'>Go</button>
<script>document.getElementById('ask').onmousedown = () => window.__press && window.__press();</script>)";

const std::string kAskNotifications =
    "window.__notify = undefined; Notification.requestPermission().then(a => window.__notify = a);";

// A page asks on mousedown of a button placed where an Allow button appears
// (of the new question, or of an older one the new one pushes down); a
// double-click there (150 ms apart) must answer neither.
TEST_F(QuestionInput, ADoubleClickOnTheSpotOfAllowDoesNotAnswer) {
    HttpServer site;
    site.page("/", kPressPage);
    ASSERT_NO_FATAL_FAILURE(start("vireo-e2e-question-double", site.url("/")));
    const std::string location = site.origin() + " wants to know your location";
    const std::string notifications = site.origin() + " wants to show notifications";
    const struct {
        std::string what;
        bool earlier;        // a location question is shown and answering before the press
        std::string press;   // what the button asks on mousedown
        std::string answer;  // the page's answer that must stay unset
    } cases[] = {
        {"the new question", false, kAskLocation, "__where"},
        {"an older question pushed down by a new one", true, kAskNotifications, "__where"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new document each time: the engine keeps a denial for the rest
        // of a document's life.
        ASSERT_NO_FATAL_FAILURE(reload());
        ASSERT_EQ(host_->eval("window.__press = () => {" + c.press + "}; return true;"), true);
        std::string seen;
        if (c.earlier) {
            ASSERT_EQ(host_->eval(kAskLocation + "return true;"), true);
            ASSERT_TRUE(wait_answerable(*host_, kQuestion, location, seen)) << seen;
        }
        // Where the location question's Allow is once the press has asked:
        // seen with a plain click first, then every question is dismissed.
        ASSERT_TRUE(click_page_button()) << "xdotool could not click";
        auto shown = wait_widget(*host_, kQuestion, location, seen);
        if (c.earlier) {
            ASSERT_TRUE(wait_widget(*host_, kQuestion, notifications, seen)) << seen;
        }
        ASSERT_TRUE(shown && shown->button("Allow")) << "expected a location question with Allow, saw: " << seen;
        const ShellButton allow = *shown->button("Allow");
        ASSERT_NO_FATAL_FAILURE(dismiss_all());
        ASSERT_TRUE(host_->wait_for("window.__where === 'denied'", 10s)) << "Escape did not deny";

        // Again in a new document, the button where that Allow was.
        ASSERT_NO_FATAL_FAILURE(reload());
        ASSERT_EQ(host_->eval("window.__press = () => {" + c.press + "}; return true;"), true);
        if (c.earlier) {
            ASSERT_EQ(host_->eval(kAskLocation + "return true;"), true);
            ASSERT_TRUE(wait_answerable(*host_, kQuestion, location, seen)) << seen;
        }
        ASSERT_NO_FATAL_FAILURE(place_button(allow));
        ASSERT_TRUE(run_capture({"xdotool", "mousemove", "--window", xid_, std::to_string(allow.x),
                                 std::to_string(allow.y), "click", "--repeat", "2", "--delay", "150", "1"}));
        auto question = wait_answerable(*host_, kQuestion, location, seen);
        EXPECT_TRUE(question) << "expected the location question to stay until the person answers it, saw: " << seen
                              << "; the page's answer: " << value(c.answer);
        EXPECT_EQ(value(c.answer), nullptr) << "the double-click answered the question";
        ASSERT_NO_FATAL_FAILURE(dismiss_all());
    }
}

// The question does not appear while the click that asked is still held, so
// the page does not move under it: the release lands on the same button.
TEST_F(QuestionInput, APendingClickKeepsItsTarget) {
    HttpServer site;
    site.page("/", kLocationPage);
    ASSERT_NO_FATAL_FAILURE(start("vireo-e2e-question-pending", site.url("/")));
    ASSERT_EQ(host_->eval("window.__pressed = false; window.__clicked = false;"
                          "const b = document.getElementById('ask');"
                          "b.addEventListener('mousedown', () => window.__pressed = true);"
                          "b.addEventListener('click', () => window.__clicked = true); return true;"),
              true);
    auto centre = button_centre();
    ASSERT_TRUE(centre) << "the page's button has no box";
    ASSERT_TRUE(run_capture({"xdotool", "mousemove", "--window", xid_, std::to_string(centre->x),
                             std::to_string(centre->y), "mousedown", "1"}));
    ASSERT_TRUE(host_->wait_for("window.__pressed", 10s)) << "the page did not get the press";
    // The page's request came before this answer on the engine's channel.
    ASSERT_EQ(host_->eval("return window.__where ?? null;"), nullptr);
    // Held for a while (the shell checks the buttons every 50 ms): no question.
    EXPECT_FALSE(wait_until([&] { return !questions().empty(); }, 600ms))
        << "a question appeared under the held click: " << describe_questions();
    ASSERT_TRUE(run_capture({"xdotool", "mouseup", "1"}));
    EXPECT_TRUE(host_->wait_for("window.__clicked", 10s)) << "the release did not land on the button that was pressed";
    std::string seen;
    EXPECT_TRUE(wait_widget(*host_, kQuestion, site.origin() + " wants to know your location", seen))
        << "expected the question once the click was over, saw: " << seen;
}

}  // namespace
}  // namespace e2e
