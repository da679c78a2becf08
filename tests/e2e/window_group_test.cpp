// The `window` and `webview` command groups from the packaged page, each
// answer checked against what X and the window manager report (xwininfo,
// xprop, xdotool), not against the shell's own records.
#include <gtest/gtest.h>

#include "host.hpp"

namespace e2e {
namespace {

// A number after `label` in `text`, or -1.
long number_after(const std::string& text, const std::string& label) {
    // Only the first occurrence of the label counts. std::stol skips the blanks after it and stops
    // at the first character that is no digit, so "Width: 700" gives 700. A label with no number
    // behind it makes std::stol throw rather than give -1.
    const auto at = text.find(label);
    return at == std::string::npos ? -1 : std::stol(text.substr(at + label.size()));
}

// Each test gets its own host and data folder, so a window left minimized or a theme left dark
// does not reach the next test. Members are destroyed in reverse order, so home_ must stay
// declared before host_: the folder object then outlives the host that was given its path.
class WindowGroup : public ::testing::Test {
protected:
    // The order matters: query() needs the loaded page, and the X tools need xid_. A failed ASSERT
    // here makes gtest skip the test body.
    void SetUp() override {
        host_ = std::make_unique<Host>(
            json::array(
                {{{"label", "main"}, {"url", "index.html"}, {"title", kTitle}, {"width", 700}, {"height", 500}}}),
            home_.str());
        ASSERT_TRUE(host_->wait_loaded("vireo://localhost/index.html"));
        xid_ = find_window(kTitle).value_or("");
        ASSERT_FALSE(xid_.empty());
        // --sync waits for the activation to happen; is_focused is later checked just once,
        // without polling.
        ASSERT_TRUE(run_capture({"xdotool", "windowactivate", "--sync", xid_}));
    }

    // `args` is pasted into the script as JavaScript source, so unquoted keys such as {x: 10}
    // work. A rejected call becomes {error: ...}, which lets tests compare failures like ordinary
    // answers.
    json query(const std::string& command, const std::string& args = "{}") {
        return host_->eval("return window.__VIREO_INTERNALS__.invoke('plugin:" + command + "', " + args +
                           ").then(v => v, e => ({error: e}));");
    }
    // Failure gives an empty string, from which number_after() then makes -1.
    std::string xwininfo(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> argv{"xwininfo"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return run_capture(argv, 3s).value_or("");
    }
    bool net_wm_state_has(const std::string& state) {
        return run_capture({"xprop", "-id", xid_, "_NET_WM_STATE"}, 3s).value_or("").find(state) != std::string::npos;
    }

    static constexpr const char* kTitle = "vireo-e2e-queries";
    TempDir home_;
    std::unique_ptr<Host> host_;
    std::string xid_;
};

TEST_F(WindowGroup, GeometryAndStateMatchWhatXReports) {
    // One xwininfo reading supplies both size and position, so the two belong to the same moment.
    const std::string info = xwininfo({"-id", xid_});
    const json inner_size{{"width", number_after(info, "Width:")}, {"height", number_after(info, "Height:")}};
    const json inner_position{{"x", number_after(info, "Absolute upper-left X:")},
                              {"y", number_after(info, "Absolute upper-left Y:")}};
    EXPECT_EQ(query("window|inner_size"), inner_size) << info;
    EXPECT_EQ(query("window|inner_position"), inner_position) << info;
    // The webview fills the window: its size is the inner size, and its position is counted from
    // the window's content area, not from the screen.
    EXPECT_EQ(query("webview|webview_size"), inner_size);
    EXPECT_EQ(query("webview|webview_position"), (json{{"x", 0}, {"y", 0}}));

    // The frame the window manager draws: _NET_FRAME_EXTENTS = left, right, top, bottom.
    const std::string extents = run_capture({"xprop", "-id", xid_, "_NET_FRAME_EXTENTS"}, 3s).value_or("");
    long left = 0, right = 0, top = 0, bottom = 0;
    // Scanning starts behind the '='. Without one, npos + 1 wraps to 0, the scan starts at the
    // beginning of the text, and the count of four is not reached.
    ASSERT_EQ(std::sscanf(extents.c_str() + extents.find('=') + 1, " %ld, %ld, %ld, %ld", &left, &right, &top, &bottom),
              4)
        << extents;
    // With extents 1, 1, 20, 1 and an inner size of 700x500, the outer size is 702x521.
    EXPECT_EQ(query("window|outer_size"), (json{{"width", inner_size["width"].get<long>() + left + right},
                                                {"height", inner_size["height"].get<long>() + top + bottom}}));
    // Only the left and top extents move the corner: inner 100,120 with left 1 and top 20 gives
    // outer 99,100.
    EXPECT_EQ(query("window|outer_position"),
              (json{{"x", inner_position["x"].get<long>() - left}, {"y", inner_position["y"].get<long>() - top}}));

    EXPECT_EQ(query("window|title"), kTitle);
    EXPECT_EQ(query("window|scale_factor"), 1.0);
    EXPECT_EQ(query("window|is_focused"), true);  // activated in SetUp
    EXPECT_EQ(query("window|is_visible"), true);
    EXPECT_EQ(query("window|is_decorated"), true);
    EXPECT_EQ(query("window|is_minimized"), false);
    EXPECT_EQ(query("window|get_all_windows"), json::array({"main"}));
    EXPECT_EQ(query("webview|get_all_webviews"), json::array({{{"label", "main"}, {"windowLabel", "main"}}}));

    // The maximize toggle, seen in _NET_WM_STATE (from a window the window
    // manager has restored first).
    ASSERT_TRUE(run_capture({"wmctrl", "-i", "-r", xid_, "-b", "remove,maximized_vert,maximized_horz"}));
    EXPECT_TRUE(wait_until([&] { return query("window|is_maximized") == false; }, 5s));
    EXPECT_EQ(query("window|internal_toggle_maximize"), nullptr);
    EXPECT_TRUE(wait_until([&] { return net_wm_state_has("_NET_WM_STATE_MAXIMIZED_HORZ"); }, 10s));
    // The shell must report the maximized state before the second toggle, so that the toggle
    // starts from it.
    EXPECT_TRUE(wait_until([&] { return query("window|is_maximized") == true; }, 5s));
    EXPECT_EQ(query("window|internal_toggle_maximize"), nullptr);
    EXPECT_TRUE(wait_until([&] { return !net_wm_state_has("_NET_WM_STATE_MAXIMIZED_HORZ"); }, 10s));

    // Minimized by the window manager.
    ASSERT_TRUE(run_capture({"xdotool", "windowminimize", "--sync", xid_}));
    // Minimizing comes last, because the checks above need the window shown and focused.
    EXPECT_TRUE(wait_until([&] { return query("window|is_minimized") == true; }, 5s));
    EXPECT_TRUE(wait_until([&] { return query("window|is_focused") == false; }, 5s));
}

TEST_F(WindowGroup, MonitorsCursorThemeAndErrors) {
    const std::string root = xwininfo({"-root"});
    const json screen{{"width", number_after(root, "Width:")}, {"height", number_after(root, "Height:")}};
    const json monitors = query("window|available_monitors");
    ASSERT_TRUE(monitors.is_array() && !monitors.empty()) << monitors;
    // The root window spans the whole X screen, so this expects a first monitor that fills it,
    // starting at 0,0.
    EXPECT_EQ(monitors[0]["size"], screen);
    EXPECT_EQ(monitors[0]["position"], (json{{"x", 0}, {"y", 0}}));
    EXPECT_EQ(monitors[0]["scaleFactor"], 1.0);
    EXPECT_EQ(query("window|primary_monitor"), monitors[0]);
    EXPECT_EQ(query("window|current_monitor"), monitors[0]);
    EXPECT_EQ(query("window|monitor_from_point", "{x: 10, y: 10}"), monitors[0]);
    // The first monitor starts at x = 0, so -5000 lies outside it and the answer is null.
    EXPECT_EQ(query("window|monitor_from_point", "{x: -5000, y: 0}"), nullptr);

    ASSERT_TRUE(run_capture({"xdotool", "mousemove", "123", "45"}));
    const json at{{"x", 123}, {"y", 45}};
    EXPECT_TRUE(wait_until([&] { return query("window|cursor_position") == at; }, 5s))
        << "expected the pointer at 123,45, the shell says " << query("window|cursor_position");

    EXPECT_EQ(query("window|theme"), "light");
    ASSERT_TRUE(host_->request({{"op", "dark"}, {"on", true}}).ok);
    // Not polled: the theme has to be changed by the time the `dark` request is answered.
    EXPECT_EQ(query("window|theme"), "dark");

    EXPECT_EQ(query("window|title", "{label: 'nowhere'}"), (json{{"error", "no window labelled `nowhere`"}}));
    // `y` is valid here, so the error can only concern `x`.
    EXPECT_EQ(query("window|monitor_from_point", "{x: 'a', y: 1}"),
              (json{{"error", "invalid args `x` for command `monitor_from_point`: invalid type: string \"a\", "
                              "expected a number"}}));
    EXPECT_EQ(query("webview|internal_toggle_devtools"),
              (json{{"error", "the development tools are off for webview `main`"}}));
}

}  // namespace
}  // namespace e2e
