// Closing a window with unsaved work: the page's beforeunload runs first and
// the person is asked "Leave page?"; staying keeps the window and the work,
// leaving closes it and the program exits with status 0. (A page that does
// not ask closes at once: MainWindow.OpensMaximizedTitledAndClosesWithStatusZero.)
#include <gtest/gtest.h>

#include "host.hpp"
#include "http_server.hpp"
#include "input.hpp"

namespace e2e {
namespace {

// Asks before leaving once something was typed.
const std::string kDraftPage = R"(<!doctype html><title>draft</title><input id="draft">
<script>
addEventListener('beforeunload', e => {
    if (document.getElementById('draft').value) { e.preventDefault(); e.returnValue = ''; }
});
</script>)";

json window_of(const std::string& title) {
    return json::array({{{"label", "main"}, {"url", "/"}, {"title", title}, {"width", 800}, {"height", 500}}});
}

TEST(UnsavedWork, ClosingAsksBeforeLeavingTypedWork) {
    HttpServer server;
    server.page("/", kDraftPage);
    TempDir home;
    json windows = window_of("vireo-e2e-draft");
    windows[0]["url"] = server.url("/");
    // Drawn without compositing, so the screenshot shows the page (see browser_keys_test.cpp).
    Host host(windows, home.str(), {{"WEBKIT_DISABLE_COMPOSITING_MODE", "1"}});
    ASSERT_TRUE(host.wait_loaded(server.url("/"))) << "stderr: " << host.process().stderr_text();
    auto xid = find_window("vireo-e2e-draft");
    ASSERT_TRUE(xid);
    ASSERT_TRUE(activate(*xid));
    ASSERT_TRUE(click_element(host, *xid, "document.getElementById('draft')"));
    ASSERT_TRUE(host.wait_for("document.activeElement === document.getElementById('draft')", 5s))
        << "the field did not take the focus from the click";
    ASSERT_TRUE(type_text("half a thought"));
    ASSERT_TRUE(host.wait_for("document.getElementById('draft').value === 'half a thought'", 5s));

    const pid_t pid = host.process().pid();
    // The question is up when it shows beside the window with the keyboard
    // focus, so that the key pressed next answers it.
    auto question_shown = [&](const std::string& when) {
        EXPECT_TRUE(wait_until([&] { return visible_windows(pid) == 2; }, 10s))
            << when << ": expected the \"Leave page?\" question beside the window, saw " << visible_windows(pid)
            << " visible window(s)";
        std::string active;
        ASSERT_TRUE(wait_dialog_focused(pid, *xid, active))
            << when << ": expected the question to have the keyboard focus, the active window is " << active;
    };

    // Stay: the window, the process and the typed text remain.
    ASSERT_TRUE(run_capture({"wmctrl", "-i", "-c", *xid}));
    ASSERT_NO_FATAL_FAILURE(question_shown("first close"));
    EXPECT_TRUE(screenshot((artefact_dir() / "leave-page.png").string()));
    EXPECT_FALSE(host.process().wait(0ms).has_value()) << "the program ended before the person answered";
    ASSERT_TRUE(press({"Escape"}));
    EXPECT_TRUE(wait_until([&] { return visible_windows(pid) == 1; }, 10s))
        << "Escape (stay) should leave just the window, saw " << visible_windows(pid) << " visible window(s)";
    EXPECT_EQ(host.eval("return document.getElementById('draft').value;"), "half a thought")
        << "staying lost the typed text";
    // The close-requested listeners were asked first, once per close.
    EvalResult events = host.request({{"op", "native-events"}});
    ASSERT_TRUE(events.ok);
    size_t requested = 0;
    for (const json& e : events.value) requested += e["name"] == "vireo://close-requested";
    EXPECT_EQ(requested, 1u) << events.value.dump();

    // Leave (Enter, the default): the window closes and the program exits 0.
    ASSERT_TRUE(run_capture({"wmctrl", "-i", "-c", *xid}));
    ASSERT_NO_FATAL_FAILURE(question_shown("second close"));
    ASSERT_TRUE(press({"Return"}));
    auto status = host.process().wait(15s);
    ASSERT_TRUE(status) << "the program did not exit after the person chose to leave; visible windows: "
                        << visible_windows(pid);
    EXPECT_EQ(*status, 0) << "stderr: " << host.process().stderr_text();
}

}  // namespace
}  // namespace e2e
