// What the window gives a page that a browser would, driven with real keys
// in one window: find in page (Ctrl+F, Enter, Shift+Enter, Escape), the
// reload keys, the print dialog from Ctrl+P and window.print(), and spell
// checking in the person's languages.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "host.hpp"
#include "http_server.hpp"
#include "input.hpp"

namespace e2e {
namespace {

// Five "apple"s in four spellings; every load counts itself in sessionStorage.
const std::string kPage = R"html(<!doctype html><title>keys</title>
<input id="field">
<p>apple</p><p>An Apple a day</p><p>APPLE pie</p><p>pineapple</p><p>crab apple</p>
<textarea id="notes" spellcheck="true">Teh qiuck brown fox</textarea>
<button id="print" onclick="print()">Print</button>
<script>
sessionStorage.loads = String(Number(sessionStorage.loads || 0) + 1);
window.typed = '';
addEventListener('keydown', e => { if (e.key.length === 1) window.typed += e.key; }, true);
</script>)html";

class BrowserKeys : public ::testing::Test {
protected:
    void SetUp() override {
        server_.page("/", kPage);
        // Without compositing the view draws into its X window, so the
        // screenshot shows the page; under Xvfb a composited view stays blank
        // in it. Spell checking runs for a language without a dictionary
        // (zz_ZZ) and one with (en_US).
        host_ = std::make_unique<Host>(
            json::array({{{"label", "main"},
                          {"url", server_.url("/")},
                          {"title", "vireo-e2e-keys"},
                          {"width", 900},
                          {"height", 600}}}),
            home_.str(),
            std::map<std::string, std::string>{{"LANGUAGE", "zz_ZZ:en_US"}, {"WEBKIT_DISABLE_COMPOSITING_MODE", "1"}});
        ASSERT_TRUE(host_->wait_loaded(server_.url("/")))
            << "the page did not load; stderr: " << host_->process().stderr_text();
        auto window = find_window("vireo-e2e-keys");
        ASSERT_TRUE(window) << "no window titled vireo-e2e-keys";
        xid_ = *window;
        ASSERT_TRUE(activate(xid_));
    }

    // Puts the keyboard focus into the element with `id` by a real click.
    void focus(const std::string& id) {
        ASSERT_TRUE(click_element(*host_, xid_, "document.getElementById('" + id + "')"));
        ASSERT_TRUE(host_->wait_for("document.activeElement.id === '" + id + "'", 5s)) << id << " did not take focus";
    }

    void find_in_page();
    void reload_keys();
    void print_dialog();
    void spell_checking();

    json find_bar() {
        EvalResult r = host_->request({{"op", "find-bar"}});
        return r.ok ? r.value : json{{"error", r.error}};
    }

    // Waits until the find bar shows `status` (and is visible), failing with what it shows.
    void expect_find_status(const std::string& status, const std::string& after) {
        json want{{"visible", true}, {"status", status}};
        EXPECT_TRUE(wait_until([&] { return find_bar() == want; }, 5s))
            << "after " << after << ": expected the find bar to show \"" << status << "\", saw " << find_bar().dump();
    }

    size_t windows() { return visible_windows(host_->process().pid()); }

    HttpServer server_;
    TempDir home_;
    std::unique_ptr<Host> host_;
    std::string xid_;
};

// Counts case-insensitively, steps both ways with wrap-around, and gives
// the keyboard back to the page on Escape.
void BrowserKeys::find_in_page() {
    ASSERT_NO_FATAL_FAILURE(focus("field"));
    ASSERT_TRUE(press({"ctrl+f"}));
    ASSERT_TRUE(wait_until([&] { return find_bar().value("visible", false); }, 5s))
        << "Ctrl+F showed no find bar: " << find_bar().dump();

    struct Step {
        std::vector<std::string> keys;  // typed when `text` is empty
        std::string text;
        std::string status;
    };
    // Case-insensitive, wrapping both ways, "No matches" for a text not in the page.
    const Step steps[] = {
        {{}, "apple", "1 of 5"},
        {{"Return"}, "", "2 of 5"},
        {{"shift+Return"}, "", "1 of 5"},
        {{"shift+Return"}, "", "5 of 5"},
        {{"Return"}, "", "1 of 5"},
        {{}, "zz", "No matches"},
        {{"BackSpace", "BackSpace"}, "", "1 of 5"},
        {{"Return"}, "", "2 of 5"},
    };
    std::string done;
    for (const Step& s : steps) {
        const std::string what = s.text.empty() ? "keys " + json(s.keys).dump() : "typing \"" + s.text + "\"";
        ASSERT_TRUE(s.text.empty() ? press(s.keys) : type_text(s.text)) << what;
        done += (done.empty() ? "" : ", ") + what;
        expect_find_status(s.status, done);
    }
    EXPECT_TRUE(screenshot((artefact_dir() / "find-bar.png").string()));

    ASSERT_TRUE(press({"Escape"}));
    EXPECT_TRUE(wait_until([&] { return !find_bar().value("visible", true); }, 5s))
        << "Escape did not hide the find bar: " << find_bar().dump();
    // The page has the keyboard again: typed keys reach it, not the bar.
    EXPECT_TRUE(host_->wait_for("document.hasFocus()", 5s)) << "the page did not get the focus back";
    ASSERT_TRUE(host_->eval("window.typed = ''; return true;") == true);
    ASSERT_TRUE(type_text("xy"));
    EXPECT_TRUE(host_->wait_for("window.typed === 'xy'", 5s))
        << "after Escape the page saw the keys \"" << host_->eval("return window.typed;").get<std::string>() << "\"";
}

void BrowserKeys::reload_keys() {
    for (const std::string key : {"F5", "ctrl+r", "ctrl+shift+r", "ctrl+F5"}) {
        const int loads = std::stoi(host_->eval("return sessionStorage.loads;").get<std::string>());
        ASSERT_TRUE(host_->eval("window.__before = true; return true;") == true);
        ASSERT_TRUE(press({key})) << key;
        const std::string reloaded =
            "!window.__before && document.readyState === 'complete' && sessionStorage.loads == " +
            std::to_string(loads + 1);
        EXPECT_TRUE(host_->wait_for(reloaded, 10s))
            << key << ": expected load " << loads + 1 << ", the page shows load "
            << host_->eval("return sessionStorage.loads;")
            << ", marker kept: " << host_->eval("return !!window.__before;");
    }
}

void BrowserKeys::print_dialog() {
    struct Case {
        std::string how;
        std::function<bool()> ask;
    };
    const Case cases[] = {
        {"Ctrl+P", [&] { return activate(xid_) && press({"ctrl+p"}); }},
        // A click, not a key: the pointer needs no keyboard focus, which the
        // window manager hands back after the last dialog on its own schedule.
        {"window.print()", [&] { return click_element(*host_, xid_, "document.getElementById('print')"); }},
    };
    ASSERT_NO_FATAL_FAILURE(focus("notes"));
    for (const Case& c : cases) {
        ASSERT_TRUE(c.ask()) << c.how;
        EXPECT_TRUE(wait_until([&] { return windows() == 2; }, 20s))
            << c.how << ": expected the print dialog beside the window, saw " << windows() << " visible window(s)";
        // Escape goes to the window with the keyboard focus: the dialog, once it has it.
        std::string active;
        ASSERT_TRUE(wait_dialog_focused(host_->process().pid(), xid_, active))
            << c.how << ": expected the print dialog to have the keyboard focus, the active window is " << active;
        ASSERT_TRUE(press({"Escape"})) << c.how;
        EXPECT_TRUE(wait_until([&] { return windows() == 1; }, 10s))
            << c.how << ": Escape left " << windows() << " visible window(s)";
    }
    EXPECT_EQ(host_->eval("return document.title;"), "keys") << "the page stopped answering after printing";
}

void BrowserKeys::spell_checking() {
    EvalResult r = host_->request({{"op", "spelling"}});
    ASSERT_TRUE(r.ok) << r.error;
    // The window runs with LANGUAGE=zz_ZZ:en_US, and only US English has a
    // dictionary here: zz_ZZ is left out, English is checked.
    const json languages = r.value.value("languages", json::array());
    EXPECT_EQ(r.value.value("enabled", false), true) << r.value.dump();
    EXPECT_NE(std::find(languages.begin(), languages.end(), "en_US"), languages.end()) << r.value.dump();
    EXPECT_EQ(std::find(languages.begin(), languages.end(), "zz_ZZ"), languages.end()) << r.value.dump();
}

// One window for all of them (each start of the engine costs seconds); a
// failing part does not stop the others. Reloading goes last: it resets the page.
TEST_F(BrowserKeys, FindPrintReloadAndSpellCheckingInOneWindow) {
    EXPECT_NO_FATAL_FAILURE(spell_checking()) << "spell checking";
    EXPECT_NO_FATAL_FAILURE(print_dialog()) << "print";
    EXPECT_NO_FATAL_FAILURE(find_in_page()) << "find in page";
    EXPECT_NO_FATAL_FAILURE(reload_keys()) << "reload keys";
}

}  // namespace
}  // namespace e2e
