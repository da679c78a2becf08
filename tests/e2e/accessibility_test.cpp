// What the shell adds, as a screen reader meets it: read over AT-SPI on a
// private accessibility bus (harness/accessibility.hpp), driven with real keys.
#include <gtest/gtest.h>

#include "accessibility.hpp"
#include "host.hpp"
#include "http_server.hpp"
#include "input.hpp"

namespace e2e {
namespace {

// A port on 127.0.0.1 that nothing listens on (a server held it a moment ago).
int closed_port() {
    HttpServer probe;
    return probe.port();
}

// The page's document as a screen reader meets it: the engine's document
// object, or the view that holds it, named by the page's title.
bool is_document(const json& object, const std::string& title) {
    const std::string role = object.value("role", "");
    return (role == "document web" || role == "document frame") && object.value("name", "") == title;
}

// Whether the focus came to the document called `title`, by an event a
// screen reader hears; `seen` lists the focus events so far.
bool focus_came_to(AccessibilityReader& reader, const std::string& title, std::string& seen,
                   std::chrono::milliseconds timeout = 20s) {
    return wait_until(
        [&] {
            seen.clear();
            for (const json& e : reader.events("object:state-changed:focused")) {
                if (e.value("detail1", 0) != 1) continue;
                const json source = e.value("source", json::object());
                seen += source.value("role", "?") + " '" + source.value("name", "") + "'; ";
                if (is_document(source, title)) return true;
            }
            return false;
        },
        timeout, 100ms);
}

struct PageCase {
    const char* what;
    bool reachable;
    const char* title;  // what the focused document must be called
    const char* next;   // the title of a page it then goes to, or null
};

// The window opens with the keyboard in the page's document, so its title is
// read: the application's page, or the shell's own page when the address fails.
TEST(Accessibility, FocusStartsInTheDocument) {
    const PageCase cases[] = {
        {"a reachable application", true, "the application", nullptr},
        {"a page that goes to another", true, "the application", "the next page"},
        {"an unreachable address", false, "Cannot reach the application", nullptr},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.what);
        AccessibilityBus bus;
        AccessibilityReader reader(bus);
        TempDir home;
        HttpServer server;
        server.page("/", std::string("<!doctype html><title>") + c.title + "</title><p>hello</p>");
        if (c.next) server.page("/next", std::string("<!doctype html><title>") + c.next + "</title><p>next</p>");
        const std::string url = c.reachable ? server.url("/")
                                            : "http://127.0.0.1:" + std::to_string(closed_port()) + "/";
        Host host(json::array({{{"label", "main"}, {"url", url}, {"title", "vireo-e2e-a11y"}}}), home.str(), bus.env());
        std::string seen;
        EXPECT_TRUE(focus_came_to(reader, c.title, seen))
            << "expected the focus on a document called '" << c.title << "'; focus events: " << seen
            << host.process().stderr_text();
        if (!c.next) continue;
        host.eval("location.href = '/next'; return 1;");
        EXPECT_TRUE(focus_came_to(reader, c.next, seen))
            << "expected the focus on the new document '" << c.next << "'; focus events: " << seen;
    }
}

// A person who has tabbed to Retry on the unreachable page keeps it while the
// shell retries in the background; the countdown changes in place, in a
// polite live region; Retry pressed while the address still fails brings the
// page back with the focus on Retry again; the application loads by itself
// once it answers.
TEST(Accessibility, UnreachablePageKeepsTheFocusOnRetry) {
    AccessibilityBus bus;
    AccessibilityReader reader(bus);
    TempDir home;
    const int port = closed_port();
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
    Host host(json::array({{{"label", "main"}, {"url", url}, {"title", "vireo-e2e-a11y-retry"}}}), home.str(),
              bus.env());
    std::string seen;
    ASSERT_TRUE(focus_came_to(reader, "Cannot reach the application", seen))
        << "focus events: " << seen << host.process().stderr_text();
    const auto xid = find_window("vireo-e2e-a11y-retry");
    ASSERT_TRUE(xid);
    ASSERT_TRUE(activate(*xid));
    ASSERT_TRUE(press({"Tab"}));
    json focus;
    ASSERT_TRUE(reader.wait_focus([](const json& f) { return f.value("name", "") == "Retry"; }, focus))
        << "Tab did not reach Retry; the focus was " << focus.dump();
    EXPECT_EQ(host.eval("return document.getElementById('retrying').getAttribute('aria-live');"), "polite");

    // Retries after 1 and 2 s have failed when the page says 4 seconds.
    const std::string on_retry = "document.activeElement && document.activeElement.id === 'retry'";
    ASSERT_TRUE(host.wait_for("document.getElementById('retrying').textContent.includes('in 4 seconds')", 15s))
        << "the countdown never reached 4 seconds; it says "
        << host.try_eval("return document.getElementById('retrying').textContent;").value;
    EXPECT_EQ(host.eval("return " + on_retry + ";"), true)
        << "the focus left Retry while the shell retried; it is on "
        << host.try_eval("return document.activeElement ? document.activeElement.outerHTML : null;").value;
    EXPECT_EQ(reader.focus().value("name", ""), "Retry") << "the screen reader's focus moved: " << reader.focus();

    // Retry pressed by the person while the address still fails.
    host.eval("window.marker = 'old page'; return 1;");
    ASSERT_TRUE(press({"Return"}));
    EXPECT_TRUE(host.wait_for("window.marker === undefined && !!document.getElementById('retry') && " + on_retry, 15s))
        << "after Retry failed again the focus was not back on Retry; it is on "
        << host.try_eval("return document.activeElement ? document.activeElement.outerHTML : null;").value;

    HttpServer server(port);
    server.page("/", "<!doctype html><title>the application</title><p>up</p>");
    EXPECT_TRUE(host.wait_for("document.title === 'the application'", 45s))
        << "the application did not load once its server answered; title "
        << host.try_eval("return document.title;").value;
}

}  // namespace
}  // namespace e2e
