// Menus from the packaged page in the real engine: a window menu bar chosen
// from with real clicks and keys (its mnemonic, F10, an accelerator), a
// check item that toggles, and a popup menu that opens at the pointer and
// closes on Escape. One shell serves every check.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "host.hpp"
#include "input.hpp"
#include "shell_widgets.hpp"

namespace e2e {
namespace {

constexpr const char* kTitle = "vireo-e2e-menu";

// The process's visible X windows.
std::set<std::string> windows_of(pid_t pid) {
    std::set<std::string> out;
    std::istringstream ids(
        run_capture({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)}, 3s).value_or(""));
    for (std::string id; std::getline(ids, id);)
        if (!id.empty()) out.insert(id);
    return out;
}

long number_after(const std::string& text, const std::string& label) {
    const auto at = text.find(label);
    return at == std::string::npos ? -100000 : std::stol(text.substr(at + label.size()));
}

class Menu : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        home_ = std::make_unique<TempDir>();
        host_ = std::make_unique<Host>(
            json::array(
                {{{"label", "main"}, {"url", "index.html"}, {"title", kTitle}, {"width", 600}, {"height", 400}}}),
            home_->str());
        ASSERT_TRUE(host_->wait_loaded("vireo://localhost/index.html"));
        xid_ = find_window(kTitle).value_or("");
        ASSERT_FALSE(xid_.empty());
        host_->eval(R"(
            window.menuEvents = [];
            window.invoke = window.__VIREO_INTERNALS__.invoke;
            await window.__VIREO_INTERNALS__.listen('vireo://menu', e => window.menuEvents.push(e.payload));
            return 1;
        )");
    }
    static void TearDownTestSuite() {
        host_.reset();
        home_.reset();
    }
    void SetUp() override {
        ASSERT_TRUE(host_) << "the shell did not start";
        ASSERT_TRUE(run_capture({"xdotool", "windowactivate", "--sync", xid_}));
        host_->eval("window.menuEvents = []; return 1;");
    }

    // Waits for the page's menu events to be exactly `want`.
    void expect_events(const json& want, const std::string& how) {
        const std::string expr = "JSON.stringify(window.menuEvents) === " + json(want.dump()).dump();
        EXPECT_TRUE(host_->wait_for(expr, 5s))
            << how << ": expected " << want << ", the page saw " << host_->eval("return window.menuEvents;");
        host_->eval("window.menuEvents = []; return 1;");
    }

    static std::unique_ptr<TempDir> home_;
    static std::unique_ptr<Host> host_;
    static std::string xid_;
};

std::unique_ptr<TempDir> Menu::home_;
std::unique_ptr<Host> Menu::host_;
std::string Menu::xid_;

TEST_F(Menu, BarItemsReachThePageByClickMnemonicF10AndAccelerator) {
    const json rid = host_->eval(R"(
        const rid = await invoke('plugin:menu|new', {items: [
            {kind: 'submenu', id: 'file', text: '&File', items: [
                {id: 'open', text: '&Open'},
                {kind: 'check', id: 'wrap', text: '&Wrap'},
                {kind: 'separator'},
                {id: 'hello', text: '<b>Hello</b>', accelerator: 'CmdOrCtrl+Shift+K'},
            ]},
            {kind: 'submenu', id: 'edit', text: '&Edit', items: [{kind: 'predefined', item: 'select_all'}]},
        ]});
        await invoke('plugin:menu|set_as_window_menu', {rid});
        return rid;
    )");
    // The bar sits above the view, which moves down by its height.
    json bounds;
    ASSERT_TRUE(wait_until(
        [&] {
            bounds = host_->eval("return invoke('plugin:webview|webview_position', {});");
            return bounds["y"].get<int>() > 10;
        },
        5s))
        << "expected the view below a menu bar, its position is " << bounds;
    const int bar = bounds["y"].get<int>();

    // The File menu is open when the process shows a window it did not
    // before, at its place: under the bar's first item, the client area's
    // top-left corner moved down by the bar.
    const pid_t pid = host_->process().pid();
    const std::set<std::string> shown = windows_of(pid);
    const std::string client = run_capture({"xwininfo", "-id", xid_}, 3s).value_or("");
    const long left = number_after(client, "Absolute upper-left X:");
    const long top = number_after(client, "Absolute upper-left Y:") + bar;
    std::string seen;
    const auto menu_open = [&] {
        seen = "no new window";
        return wait_until(
            [&] {
                for (const std::string& id : windows_of(pid)) {
                    if (shown.contains(id)) continue;
                    const std::string info = run_capture({"xwininfo", "-id", id}, 3s).value_or("");
                    const long x = number_after(info, "Absolute upper-left X:");
                    const long y = number_after(info, "Absolute upper-left Y:");
                    seen = "a window at " + std::to_string(x) + "," + std::to_string(y);
                    if (std::abs(x - left) <= 4 && std::abs(y - top) <= 4) return true;
                }
                return false;
            },
            5s);
    };
    const auto where = [&] {
        return "; expected a menu at " + std::to_string(left) + "," + std::to_string(top) + ", saw " + seen;
    };
    // A click on "File", at its place in the bar, opens it.
    std::string widgets;
    const auto menu_bar = wait_widget(*host_, "vireo-menu-bar", "File", widgets);
    ASSERT_TRUE(menu_bar) << "expected a menu bar showing File, saw: " << widgets;
    ASSERT_TRUE(click_button(xid_, *menu_bar, "File")) << "no File item to click: " << menu_bar->describe();
    ASSERT_TRUE(menu_open()) << "the File menu did not open" << where();
    // GTK hands letters to the bar until an item of the open menu is selected.
    ASSERT_TRUE(run_capture({"xdotool", "key", "Down", "o"}));
    expect_events(json::array({{{"id", "open"}}}), "clicked File, pressed Down, o");

    // F10 selects the first menu, Down opens it; "w" toggles the check item, twice.
    for (bool checked : {true, false}) {
        ASSERT_TRUE(run_capture({"xdotool", "key", "F10", "Down"}));
        ASSERT_TRUE(menu_open()) << "F10 opened no menu" << where();
        ASSERT_TRUE(run_capture({"xdotool", "key", "w"}));
        expect_events(json::array({{{"id", "wrap"}, {"checked", checked}}}), "F10, Down, w");
        EXPECT_EQ(host_->eval("return invoke('plugin:menu|is_checked', {rid: " + rid.dump() + ", id: 'wrap'});"),
                  checked);
    }
    // Typed ahead of the shell: choosing the check item rebuilds the bar,
    // and F10 at once opens the new bar's menu at its place, where Down's
    // selection stays for "w".
    ASSERT_TRUE(run_capture({"xdotool", "key", "--delay", "0", "F10", "Down", "w", "F10", "Down"}));
    expect_events(json::array({{{"id", "wrap"}, {"checked", true}}}), "F10, Down, w, F10, Down typed ahead");
    ASSERT_TRUE(menu_open()) << "F10 typed ahead opened no menu" << where();
    ASSERT_TRUE(run_capture({"xdotool", "key", "w"}));
    expect_events(json::array({{{"id", "wrap"}, {"checked", false}}}), "F10, Down, w, F10, Down typed ahead, then w");

    // The page sets it; a later choice toggles from there.
    host_->eval("return invoke('plugin:menu|set_checked', {rid: " + rid.dump() + ", id: 'wrap', checked: true});");
    ASSERT_TRUE(run_capture({"xdotool", "key", "F10", "Down"}));
    ASSERT_TRUE(menu_open()) << "F10 opened no menu" << where();
    ASSERT_TRUE(run_capture({"xdotool", "key", "w"}));
    expect_events(json::array({{{"id", "wrap"}, {"checked", false}}}), "set_checked true, then F10, Down, w");

    // The accelerator works while the page has the focus; a disabled item's does not.
    ASSERT_TRUE(run_capture({"xdotool", "key", "ctrl+shift+k"}));
    expect_events(json::array({{{"id", "hello"}}}), "ctrl+shift+k");
    host_->eval("return invoke('plugin:menu|set_enabled', {rid: " + rid.dump() + ", id: 'hello', enabled: false});");
    ASSERT_TRUE(run_capture({"xdotool", "key", "ctrl+shift+k", "F10", "Down"}));
    ASSERT_TRUE(menu_open()) << "F10 opened no menu" << where();
    ASSERT_TRUE(run_capture({"xdotool", "key", "o"}));
    expect_events(json::array({{{"id", "open"}}}), "ctrl+shift+k on a disabled item, then F10, Down, o");

    // Opened for the record (the screenshot), then closed with Escape.
    ASSERT_TRUE(run_capture({"xdotool", "key", "F10", "Down"}));
    ASSERT_TRUE(menu_open()) << "F10 opened no menu" << where();
    EXPECT_TRUE(screenshot((artefact_dir() / "menu-bar.png").string()));
    ASSERT_TRUE(run_capture({"xdotool", "key", "Escape"}));
    EXPECT_TRUE(wait_until([&] { return windows_of(pid) == shown; }, 5s)) << "Escape left the menu open";

    // Closing the menu takes the bar away.
    host_->eval("return invoke('plugin:resources|close', {rid: " + rid.dump() + "});");
    EXPECT_TRUE(
        wait_until([&] { return host_->eval("return invoke('plugin:webview|webview_position', {});")["y"] == 0; }, 5s))
        << "the bar stayed after its menu was closed";
}

TEST_F(Menu, PopupOpensAtThePointerAndClosesOnEscape) {
    const json rid = host_->eval(R"(
        document.body.textContent = 'all of this';
        return invoke('plugin:menu|new', {items: [
            {id: 'first', text: 'First'},
            {id: 'second', text: '&Second'},
            {kind: 'predefined', item: 'select_all'},
        ]});
    )");
    const pid_t pid = host_->process().pid();
    ASSERT_TRUE(run_capture({"xdotool", "mousemove", "--window", xid_, "150", "120"}));
    const std::string pointer = run_capture({"xdotool", "getmouselocation"}).value_or("");
    const std::set<std::string> before = windows_of(pid);
    // The popup's X window: the one the process shows that it did not before.
    std::string popup;
    const auto popup_appears = [&] {
        popup.clear();
        return wait_until(
            [&] {
                for (const std::string& id : windows_of(pid))
                    if (!before.contains(id)) popup = id;
                return !popup.empty();
            },
            5s);
    };
    host_->eval("return invoke('plugin:menu|popup', {rid: " + rid.dump() + "});");
    ASSERT_TRUE(popup_appears()) << "no popup window appeared";
    const std::string info = run_capture({"xwininfo", "-id", popup}, 3s).value_or("");
    const long x = number_after(info, "Absolute upper-left X:"), y = number_after(info, "Absolute upper-left Y:");
    EXPECT_LE(std::abs(x - number_after(pointer, "x:")), 4) << "popup at " << x << "," << y << "; " << pointer;
    EXPECT_LE(std::abs(y - number_after(pointer, "y:")), 4) << "popup at " << x << "," << y << "; " << pointer;
    ASSERT_TRUE(run_capture({"xdotool", "key", "Escape"}));
    EXPECT_TRUE(wait_until([&] { return !windows_of(pid).contains(popup); }, 5s)) << "Escape left the popup open";
    EXPECT_EQ(host_->eval("return window.menuEvents.length;"), 0);

    // At a given place in the client area, then chosen by its mnemonic.
    const std::string client = run_capture({"xwininfo", "-id", xid_}, 3s).value_or("");
    const auto popup_at = [&](int px, int py) {
        host_->eval("return invoke('plugin:menu|popup', {rid: " + rid.dump() + ", x: " + std::to_string(px) +
                    ", y: " + std::to_string(py) + "});");
        EXPECT_TRUE(popup_appears()) << "no popup window appeared";
        const std::string at = run_capture({"xwininfo", "-id", popup}, 3s).value_or("");
        EXPECT_EQ(number_after(at, "Absolute upper-left X:"), number_after(client, "Absolute upper-left X:") + px)
            << at;
        EXPECT_EQ(number_after(at, "Absolute upper-left Y:"), number_after(client, "Absolute upper-left Y:") + py)
            << at;
    };
    popup_at(40, 30);
    ASSERT_TRUE(run_capture({"xdotool", "key", "s"}));
    expect_events(json::array({{{"id", "second"}}}), "popup at 40,30, pressed s");
    // A predefined item acts on the page itself and sends no event.
    ASSERT_TRUE(wait_until([&] { return !windows_of(pid).contains(popup); }, 5s));
    popup_at(60, 50);
    ASSERT_TRUE(run_capture({"xdotool", "key", "a"}));
    EXPECT_TRUE(host_->wait_for("window.getSelection().toString() === 'all of this'", 5s))
        << "Select All chose nothing; the selection is " << host_->eval("return window.getSelection().toString();");
    EXPECT_EQ(host_->eval("return window.menuEvents;"), json::array());
    EXPECT_EQ(
        host_->eval("return invoke('plugin:menu|popup', {rid: " + rid.dump() + ", label: 'nope'}).catch(e => e);"),
        "no window labelled `nope`");
}

}  // namespace
}  // namespace e2e
