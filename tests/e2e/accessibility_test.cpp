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
        const std::string url =
            c.reachable ? server.url("/") : "http://127.0.0.1:" + std::to_string(closed_port()) + "/";
        Host host(json::array({{{"label", "main"}, {"url", url}, {"title", "vireo-e2e-a11y"}}}), home.str(),
                  bus.env());
        std::string seen;
        EXPECT_TRUE(focus_came_to(reader, c.title, seen))
            << "expected the focus on a document called '" << c.title << "'; focus events: " << seen;
        if (!c.next) continue;
        host.eval("location.href = '/next'; return 1;");
        EXPECT_TRUE(focus_came_to(reader, c.next, seen))
            << "expected the focus on the new document '" << c.next << "'; focus events: " << seen;
    }
}

}  // namespace
}  // namespace e2e
