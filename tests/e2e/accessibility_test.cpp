// What the shell adds, as a screen reader meets it: read over AT-SPI on a
// private accessibility bus (harness/accessibility.hpp), driven with real keys.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "files.hpp"
#include "accessibility.hpp"
#include "host.hpp"
#include "http_server.hpp"
#include "input.hpp"
#include "shell_widgets.hpp"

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

// Waits until an announcement holding `text` has been made; `seen` lists them.
bool announced(AccessibilityReader& reader, const std::string& text, std::string& seen,
               std::chrono::milliseconds timeout = 10s) {
    return wait_until(
        [&] {
            seen.clear();
            for (const json& e : reader.events("object:announcement")) {
                seen += "'" + e.value("text", "") + "' ";
                if (e.value("text", "").find(text) != std::string::npos) return true;
            }
            return false;
        },
        timeout, 100ms);
}

// Waits until process `pid` shows an object of `role` called `name`; `seen`
// lists the names of that role.
bool has_named(AccessibilityReader& reader, pid_t pid, const std::string& role, const std::string& name,
               std::string& seen, json* found = nullptr) {
    return wait_until(
        [&] {
            seen.clear();
            const json objects = reader.find(pid, role);
            if (!objects.is_array()) {
                seen = objects.dump();
                return false;
            }
            for (const json& o : objects) {
                seen += "'" + o.value("name", "") + "' ";
                if (o.value("name", "") != name) continue;
                if (found != nullptr) *found = o;
                return true;
            }
            return false;
        },
        10s, 100ms);
}

// Every control the shell adds has a name saying what it does, and what
// changes without the person moving there is announced: a question's arrival,
// a download's end (saved or failed), the find bar's count (which is also the
// field's description).
TEST(Accessibility, ShellControlsAreNamedAndTheirChangesAnnounced) {
    namespace fs = std::filesystem;
    AccessibilityBus a11y;
    AccessibilityReader reader(a11y);
    TempDir home;
    const fs::path folder = home.path() / "fetched";
    set_download_dir(home.path(), folder.string());
    HttpServer server;
    server.page("/", "<!doctype html><title>files</title><body style='font: 20px sans-serif'>"
                     "<p><a id='report' href='/report.csv'>Get the report</a></p><p>apple apple apple</p>"
                     "<p><a id='big' href='/big.bin'>Get the big file</a></p>");
    server.page("/report.csv", "a,b\n1,2\n", "text/csv",
                {{"Content-Disposition", "attachment; filename=\"report.csv\""}});
    server.unfinished_page("/big.bin", std::string(4096, 'x'), "application/octet-stream",
                           {{"Content-Disposition", "attachment; filename=\"big.bin\""}});
    auto env = a11y.env();
    env["XDG_CONFIG_HOME"] = (home.path() / "config").string();
    Host host(json::array({{{"label", "main"},
                            {"url", server.url("/")},
                            {"title", "vireo-e2e-a11y-names"},
                            {"width", 900},
                            {"height", 600}}}),
              home.str(), env);
    ASSERT_TRUE(host.wait_loaded(server.url("/")));
    const auto xid = find_window("vireo-e2e-a11y-names");
    ASSERT_TRUE(xid);
    ASSERT_TRUE(activate(*xid));
    const pid_t pid = host.process().pid();
    std::string seen;

    // A question: announced as it arrives, its close button named.
    host.eval("navigator.geolocation.getCurrentPosition(() => {}, () => {}); return 1;");
    // The site as a person can check it: scheme and port shown, as http is not https.
    std::string site = server.url("/");
    site.pop_back();
    EXPECT_TRUE(announced(reader, site + " wants to know your location", seen))
        << "the question's arrival was not announced; announcements: " << seen;
    EXPECT_TRUE(has_named(reader, pid, "push button", "Dismiss the question from " + site, seen))
        << "the question's close button is unnamed; buttons: " << seen;
    ASSERT_TRUE(press({"Escape"}));
    // The click below aims at the link's place in the page, taken as its
    // place in the window: only once the question's bar is gone and the view
    // is laid out at the window's top again.
    json offset;
    const bool view_at_top = wait_until(
        [&] {
            EvalResult r = host.request(json{{"op", "view-offset"}, {"title", "vireo-e2e-a11y-names"}}, 5s);
            offset = r.ok ? r.value : json(r.error);
            return offset == json::array({0, 0});
        },
        10s, 50ms);
    ASSERT_TRUE(view_at_top) << "after Escape, expected the view at [0, 0] in its window, saw " << offset.dump();

    // A download: its end announced, its close button and progress bar named.
    ASSERT_TRUE(click_element(host, *xid, "document.getElementById('report')"));
    EXPECT_TRUE(announced(reader, "report.csv saved in " + fs::canonical(home.path()).string(), seen, 15s))
        << "the saved download was not announced; announcements: " << seen;
    EXPECT_TRUE(has_named(reader, pid, "push button", "Close the bar of report.csv", seen))
        << "the download bar's close button is unnamed; buttons: " << seen;
    json progress;
    EXPECT_TRUE(has_named(reader, pid, "progress bar", "report.csv", seen, &progress))
        << "the progress bar is not named by the file; progress bars: " << seen;
    if (progress.is_object()) {
        EXPECT_EQ(progress.value("labelled_by", json::array()), json::array({"report.csv"})) << progress;
    }

    // A download still running: its close button cancels it and says so,
    // its progress bar is named by the file; pressing it is announced.
    ASSERT_TRUE(click_element(host, *xid, "document.getElementById('big')"));
    EXPECT_TRUE(has_named(reader, pid, "push button", "Cancel the download of big.bin", seen))
        << "the running download's close button does not say it cancels; buttons: " << seen;
    EXPECT_TRUE(has_named(reader, pid, "progress bar", "big.bin", seen))
        << "the running download's progress bar is not named by the file; progress bars: " << seen;
    EXPECT_TRUE(reader.press(pid, "push button", "Cancel the download of big.bin"));
    EXPECT_TRUE(announced(reader, "Download of big.bin cancelled", seen))
        << "the cancelled download was not announced; announcements: " << seen;

    // A download that fails (a file holds the folder's name).
    fs::rename(folder, home.path() / "kept");
    std::ofstream(folder) << "in the way";
    ASSERT_TRUE(click_element(host, *xid, "document.getElementById('report')"));
    EXPECT_TRUE(announced(reader, "report.csv could not be downloaded: ", seen, 15s))
        << "the failed download was not announced; announcements: " << seen;

    // The find bar: the count is the field's description and is said.
    ASSERT_TRUE(activate(*xid));
    ASSERT_TRUE(press({"ctrl+f"}));
    ASSERT_TRUE(type_text("apple"));
    EXPECT_TRUE(announced(reader, "1 of 3", seen)) << "the find count was not announced; announcements: " << seen;
    json field;
    EXPECT_TRUE(reader.wait_focus([](const json& f) { return f.value("description", "") == "1 of 3"; }, field))
        << "the find field is not described by its count: " << field;
    EXPECT_EQ(field.value("described_by", json::array()), json::array({"1 of 3"})) << field;
    ASSERT_TRUE(press({"Return"}));
    EXPECT_TRUE(announced(reader, "2 of 3", seen)) << "the next match's count was not said; announcements: " << seen;
    EXPECT_TRUE(has_named(reader, pid, "push button", "Close the find bar", seen)) << "buttons: " << seen;
}

// F6 and Shift+F6 move the keyboard between the regions shown, top to
// bottom (a question, the page, the find bar, a download's bar) and round.
TEST(Accessibility, F6MovesBetweenThePageAndTheBars) {
    namespace fs = std::filesystem;
    AccessibilityBus a11y;
    AccessibilityReader reader(a11y);
    TempDir home;
    set_download_dir(home.path(), (home.path() / "fetched").string());
    HttpServer server;
    server.page("/", "<!doctype html><title>regions</title><body style='font: 20px sans-serif'>"
                     "<p><a id='report' href='/report.csv'>Get the report</a></p>");
    server.page("/report.csv", "a,b\n", "text/csv", {{"Content-Disposition", "attachment; filename=\"report.csv\""}});
    auto env = a11y.env();
    env["XDG_CONFIG_HOME"] = (home.path() / "config").string();
    Host host(json::array({{{"label", "main"},
                            {"url", server.url("/")},
                            {"title", "vireo-e2e-a11y-f6"},
                            {"width", 900},
                            {"height", 600}}}),
              home.str(), env);
    ASSERT_TRUE(host.wait_loaded(server.url("/")));
    const auto xid = find_window("vireo-e2e-a11y-f6");
    ASSERT_TRUE(xid);
    ASSERT_TRUE(activate(*xid));
    std::string seen;
    ASSERT_TRUE(click_element(host, *xid, "document.getElementById('report')"));
    ASSERT_TRUE(wait_widget(host, "vireo-download", "Saved in", seen)) << seen;
    ASSERT_TRUE(press({"ctrl+f"}));
    host.eval("navigator.geolocation.getCurrentPosition(() => {}, () => {}); return 1;");
    ASSERT_TRUE(wait_widget(host, "vireo-permission-question", "wants to know your location", seen)) << seen;

    struct Step {
        const char* key;
        const char* role;
        const char* name;
    };
    const Step steps[] = {
        {"F6", "document frame", "regions"},  // from the question's Deny to the page
        {"F6", "text", "Find in page"},
        {"F6", "push button", "Open"},  // the download's bar
        {"F6", "push button", "Deny"},  // round to the question at the top
        {"shift+F6", "push button", "Open"},
        {"shift+F6", "text", "Find in page"},
        {"shift+F6", "document frame", "regions"},
    };
    json focus;
    ASSERT_TRUE(reader.wait_focus([](const json& f) { return f.value("name", "") == "Deny"; }, focus))
        << "the question did not take the focus: " << focus;
    for (const Step& step : steps) {
        ASSERT_TRUE(press({step.key}));
        EXPECT_TRUE(reader.wait_focus(
            [&](const json& f) { return f.value("role", "") == step.role && f.value("name", "") == step.name; }, focus))
            << "after " << step.key << " expected the focus on " << step.role << " '" << step.name << "', it is on "
            << focus;
    }
}

// The most common colour in a part of a PNG (its background), as "RRGGBB".
std::optional<std::string> mode_colour(const std::string& png, int x, int y, int width, int height) {
    auto histogram = run_capture(
        {"convert", png, "-crop",
         std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" + std::to_string(y),
         "+repage", "-format", "%c", "histogram:info:-"},
        10s);
    if (!histogram) return std::nullopt;
    long best = -1;
    std::string colour;
    std::istringstream lines(*histogram);
    for (std::string line; std::getline(lines, line);) {
        const long count = std::atol(line.c_str());
        const size_t hash = line.find('#');
        if (hash == std::string::npos || count <= best) continue;
        best = count;
        colour = line.substr(hash + 1, 6);
    }
    if (colour.empty()) return std::nullopt;
    return colour;
}

// WCAG's contrast ratio of two "RRGGBB" colours.
double contrast(const std::string& a, const std::string& b) {
    auto luminance = [](const std::string& hex) {
        double l = 0;
        const double weights[] = {0.2126, 0.7152, 0.0722};
        for (int i = 0; i < 3; ++i) {
            const double c = std::stoi(hex.substr(i * 2, 2), nullptr, 16) / 255.0;
            l += weights[i] * (c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
        return l;
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Find highlights every match and the current one distinctly, each at least
// 3:1 against the page's background, in the default, dark and high-contrast
// themes (GTK's own HighContrast and HighContrastInverse).
TEST(Accessibility, FindHighlightsEveryMatchVisibly) {
    struct Theme {
        const char* name;
        const char* gtk_theme;  // GTK_THEME, or null for the default
        bool dark;
        const char* background;  // the page's, as the test page sets it
    };
    const Theme themes[] = {
        {"default", nullptr, false, "FFFFFF"},
        {"dark", nullptr, true, "1E1E1E"},
        {"high-contrast", "HighContrast", false, "FFFFFF"},
        {"high-contrast-inverse", "HighContrastInverse", true, "000000"},
    };
    for (const Theme& theme : themes) {
        SCOPED_TRACE(theme.name);
        TempDir home;
        HttpServer server;
        server.page("/", std::string("<!doctype html><title>find</title><meta name='color-scheme' content='light dark'>"
                                     "<style>body { font: 32px sans-serif; margin: 40px; background: #") +
                             theme.background + "; color: " + (theme.dark ? "#f0f0f0" : "#101010") +
                             "; }</style><p>apple pear <span>apple</span> plum apple</p>");
        Host host(json::array({{{"label", "main"},
                                {"url", server.url("/")},
                                {"title", "vireo-e2e-a11y-find"},
                                {"width", 900},
                                {"height", 500}}}),
                  home.str(),
                  theme.gtk_theme ? std::map<std::string, std::string>{{"GTK_THEME", theme.gtk_theme}}
                                  : std::map<std::string, std::string>{});
        ASSERT_TRUE(host.wait_loaded(server.url("/")));
        if (theme.dark) {
            ASSERT_TRUE(host.request({{"op", "dark"}, {"on", true}}).ok);
        }
        const auto xid = find_window("vireo-e2e-a11y-find");
        ASSERT_TRUE(xid);
        ASSERT_TRUE(activate(*xid));
        ASSERT_TRUE(press({"ctrl+f"}));
        ASSERT_TRUE(type_text("apple"));
        ASSERT_TRUE(wait_until(
            [&] {
                return host.request({{"op", "find-bar"}}).value.value("status", "") == "1 of 3";
            },
            10s));
        // Where the three matches are, in the view's pixels.
        const json boxes = host.eval(R"(
            const text = document.querySelector('p').textContent, boxes = [];
            let at = -1;
            while ((at = text.toLowerCase().indexOf('apple', at + 1)) >= 0) {
                const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
                let offset = 0, node;
                while ((node = walker.nextNode())) {
                    if (at < offset + node.length) break;
                    offset += node.length;
                }
                const range = document.createRange();
                range.setStart(node, at - offset);
                range.setEnd(node, at - offset + 5);
                const r = range.getBoundingClientRect(), s = devicePixelRatio;
                boxes.push([Math.round(r.x * s), Math.round(r.y * s), Math.round(r.width * s), Math.round(r.height * s)]);
            }
            return boxes;
        )");
        ASSERT_EQ(boxes.size(), 3u) << boxes;
        const std::string shot = (artefact_dir() / (std::string("find-highlight-") + theme.name + ".png")).string();
        // Painting follows the search; the highlights are there once the
        // current match differs from the page.
        std::vector<std::string> colours;
        const bool painted = wait_until(
            [&] {
                colours.clear();
                if (!host.request({{"op", "snapshot"}, {"path", shot}}).ok) return false;
                for (const json& b : boxes) {
                    auto c = mode_colour(shot, b[0], b[1], b[2], b[3]);
                    if (!c) return false;
                    colours.push_back(*c);
                }
                return colours[0] != theme.background;
            },
            10s, 200ms);
        std::string seen;
        for (const std::string& c : colours) seen += c + " ";
        ASSERT_TRUE(painted) << "the current match was never highlighted; match colours: " << seen;
        EXPECT_NE(colours[0], colours[1]) << "the current match looks like the others: " << seen;
        EXPECT_EQ(colours[1], colours[2]) << "the other matches differ: " << seen;
        for (const std::string& c : colours)
            EXPECT_GE(contrast(c, theme.background), 3.0)
                << "a highlight of " << c << " against the page's " << theme.background << " is too faint; " << seen;
        EXPECT_TRUE(screenshot((artefact_dir() / (std::string("find-bar-") + theme.name + ".png")).string()));
    }
}

}  // namespace
}  // namespace e2e
