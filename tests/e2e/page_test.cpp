// The packaged greeting page at the app-local origin in window `main`,
// driven with real input under X: greeting by keyboard and button, the reply
// shown as text, overlapping submissions, the dark scheme at run time and
// the logo links handed to the system's default handler.
#include <gtest/gtest.h>

#include "host.hpp"
#include "input.hpp"
#include "recorder.hpp"

namespace e2e {
namespace {

const std::string kPage = "vireo://localhost/index.html";
const std::string kInput = "document.getElementById('greet-input')";
const std::string kButton = "document.querySelector('#greet-form button')";
const std::string kMessage = "document.getElementById('greet-msg')";

std::string greeting(const std::string& name) { return "Hello, " + name + "! You've been greeted from C++!"; }

class Page : public ::testing::Test {
protected:
    void SetUp() override {
        host_ = std::make_unique<Host>(json::array({{{"label", "main"},
                                                     {"url", "index.html"},
                                                     {"title", "vireo-e2e-page"},
                                                     {"width", 1000},
                                                     {"height", 760}}}),
                                       home_.str(), recorder_.env());
        ASSERT_TRUE(host_->wait_loaded(kPage)) << "the page did not load; stderr: " << host_->process().stderr_text();
        // A marker that a reload or navigation would lose.
        ASSERT_EQ(host_->eval("window.__marker = 'stayed'; return true;"), true);
        auto window = find_window("vireo-e2e-page");
        ASSERT_TRUE(window) << "no window titled vireo-e2e-page";
        xid_ = *window;
    }

    std::string message() { return host_->eval("return " + kMessage + ".textContent;").get<std::string>(); }

    // Waits until the message paragraph shows `text`, failing with what it shows.
    void expect_message(const std::string& text, const std::string& what) {
        bool shown = host_->wait_for(kMessage + ".textContent === " + json(text).dump(), 10s);
        EXPECT_TRUE(shown) << what << ": expected \"" << text << "\", the page shows \"" << message() << "\"";
    }

    // Puts the caret into the empty text field with a real click.
    void focus_empty_field() {
        host_->eval(kInput + ".value = ''; return true;");
        ASSERT_TRUE(click_element(*host_, xid_, kInput)) << "xdotool could not click the field";
        ASSERT_TRUE(host_->wait_for("document.activeElement === " + kInput, 5s)) << "the field did not take focus";
    }

    void expect_stayed() {
        EXPECT_TRUE(host_->wait_for("location.href === " + json(kPage).dump() + " && window.__marker === 'stayed'", 2s))
            << "the page reloaded or moved to " << host_->eval("return location.href;");
    }

    HandlerRecorder recorder_;
    TempDir home_;
    std::unique_ptr<Host> host_;
    std::string xid_;
};

TEST_F(Page, TypedNamesAreGreetedByEnterAndByTheButton) {
    struct Case {
        std::string name;
        bool enter;  // otherwise the button is clicked
    };
    // The markup name must come back as text, with no element made from it.
    for (const Case& c :
         {Case{"Ada Lovelace", true}, Case{"", false}, Case{"<b>x</b>", true}, Case{"Grace", false}, Case{"", true}}) {
        const std::string how = std::string(c.enter ? "Enter" : "button") + " with \"" + c.name + "\"";
        ASSERT_NO_FATAL_FAILURE(focus_empty_field());
        if (!c.name.empty()) {
            ASSERT_TRUE(run_capture({"xdotool", "type", "--delay", "20", c.name})) << how;
        }
        ASSERT_TRUE(host_->wait_for(kInput + ".value === " + json(c.name).dump(), 5s))
            << how << ": the field holds \"" << host_->eval("return " + kInput + ".value;").get<std::string>() << "\"";
        // Each case must change the paragraph, so that a stale reply cannot pass.
        host_->eval(kMessage + ".textContent = 'waiting'; return true;");
        if (c.enter) {
            ASSERT_TRUE(run_capture({"xdotool", "key", "Return"})) << how;
        } else {
            ASSERT_TRUE(click_element(*host_, xid_, kButton)) << how;
        }
        expect_message(greeting(c.name), how);
        EXPECT_EQ(host_->eval("return " + kMessage + ".childElementCount;"), 0) << how << ": markup was interpreted";
    }
    expect_stayed();
}

// Records the text of every reply as it is put into the paragraph: each
// textContent assignment adds one text node.
const std::string kWatchReplies = R"(
    window.__replies = [];
    new MutationObserver(records => {
        for (const r of records) for (const n of r.addedNodes) window.__replies.push(n.data);
    }).observe()" + kMessage + R"(, {childList: true});
    return true;)";

TEST_F(Page, OverlappingSubmissionsLeaveTheReplyThatResolvedLast) {
    ASSERT_EQ(host_->eval(kWatchReplies), true);
    // Real keys: three submissions typed in one go, each with a longer name.
    ASSERT_NO_FATAL_FAILURE(focus_empty_field());
    ASSERT_TRUE(run_capture({"xdotool", "key", "a", "Return", "b", "Return", "c", "Return"}));
    expect_message(greeting("abc"), "three typed submissions");
    EXPECT_EQ(host_->eval("return window.__replies;"), json::array({greeting("a"), greeting("ab"), greeting("abc")}));

    // Forty submissions in one task: all are in flight before any reply can
    // be delivered. Every reply is shown as it resolves; the last one stays.
    json replies = host_->eval(R"(
        window.__replies = [];
        const input = )" + kInput +
                               R"(, form = document.getElementById('greet-form');
        for (let i = 0; i < 40; i++) { input.value = 'n' + i; form.requestSubmit(); }
        while (window.__replies.length < 40) await new Promise(r => setTimeout(r, 10));
        return window.__replies;)");
    json expected = json::array();
    for (int i = 0; i < 40; ++i) expected.push_back(greeting("n" + std::to_string(i)));
    EXPECT_EQ(replies, expected);
    EXPECT_EQ(message(), greeting("n39"));
    expect_stayed();
}

struct Scheme {
    const char* name;
    const char* page_background;  // as the pixel in a screenshot, hex
    json colours;                 // computed colours of the root, the field and the button
};

const std::string kColours = R"(
    const s = e => { const c = getComputedStyle(e); return [c.color, c.backgroundColor]; };
    return {dark: matchMedia('(prefers-color-scheme: dark)').matches, root: s(document.documentElement),
            input: s()" + kInput +
                             "), button: s(" + kButton + ")};";

TEST_F(Page, DarkSchemeFollowsGtkAtRunTimeWithoutReload) {
    // #0f0f0f98 as the engine writes it: alpha 0x98 / 255, three places.
    const Scheme light{"light",
                       "F6F6F6",
                       {{"dark", false},
                        {"root", {"rgb(15, 15, 15)", "rgb(246, 246, 246)"}},
                        {"input", {"rgb(15, 15, 15)", "rgb(255, 255, 255)"}},
                        {"button", {"rgb(15, 15, 15)", "rgb(255, 255, 255)"}}}};
    const Scheme dark{"dark",
                      "2F2F2F",
                      {{"dark", true},
                       {"root", {"rgb(246, 246, 246)", "rgb(47, 47, 47)"}},
                       {"input", {"rgb(255, 255, 255)", "rgba(15, 15, 15, 0.596)"}},
                       {"button", {"rgb(255, 255, 255)", "rgba(15, 15, 15, 0.596)"}}}};

    // A greeting on screen, kept across the switches.
    ASSERT_NO_FATAL_FAILURE(focus_empty_field());
    ASSERT_TRUE(run_capture({"xdotool", "type", "--delay", "20", "Ada"}));
    ASSERT_TRUE(click_element(*host_, xid_, kButton));
    expect_message(greeting("Ada"), "greeting before the switch");
    // The pointer off the logos and the button, so nothing glows or is hovered.
    ASSERT_TRUE(run_capture({"xdotool", "mousemove", "--window", xid_, "5", "5"}));
    ASSERT_TRUE(host_->eval("document.activeElement.blur(); return true;").is_boolean());

    for (const Scheme* scheme : {&light, &dark, &light}) {
        ASSERT_TRUE(host_->request({{"op", "dark"}, {"on", scheme == &dark}}).ok);
        bool switched = host_->wait_for(
            "(() => {" + kColours + "})().root[1] === " + json(scheme->colours["root"][1]).dump(), 10s);
        json seen = host_->eval(kColours);
        EXPECT_TRUE(switched) << scheme->name << ": the page did not switch; computed " << seen.dump();
        EXPECT_EQ(seen, scheme->colours) << scheme->name;
        expect_stayed();
        EXPECT_EQ(message(), greeting("Ada")) << scheme->name << ": the page lost its state";

        // The screenshot is taken once the window shows the new background.
        const auto shot = (artefact_dir() / (std::string(scheme->name) + ".png")).string();
        std::string pixel;
        bool painted = wait_until(
            [&] {
                if (!run_capture({"import", "-window", xid_, shot}, 10s)) return false;
                pixel = run_capture({"convert", shot, "-format", "%[hex:p{10,10}]", "info:"}, 5s).value_or("?");
                return pixel.rfind(scheme->page_background, 0) == 0;
            },
            10s, 100ms);
        EXPECT_TRUE(painted) << scheme->name << ": expected the window background #" << scheme->page_background
                             << ", the screenshot shows #" << pixel;
    }
}

TEST_F(Page, LogoClicksOpenTheDefaultBrowserAndThePageStays) {
    struct Logo {
        std::string image;
        std::string url;  // empty: whatever the link names, a site under a reserved example domain
    };
    const std::vector<Logo> logos = {
        {"document.querySelector('img.logo.framework')", ""},
        {"document.querySelector('img.logo.vanilla')", "https://developer.mozilla.org/en-US/docs/Web/JavaScript"},
    };
    for (size_t i = 0; i < logos.size(); ++i) {
        const Logo& logo = logos[i];
        std::string href = host_->eval("return " + logo.image + ".closest('a').href;").get<std::string>();
        if (!logo.url.empty()) {
            EXPECT_EQ(href, logo.url);
        } else {
            EXPECT_TRUE(host_->eval("return /(^|\\.)example(\\.(com|net|org))?$/.test(new URL(" + json(href).dump() +
                                    ").hostname);") == true)
                << "the framework site " << href << " is not under a reserved example domain";
        }
        ASSERT_TRUE(click_element(*host_, xid_, logo.image)) << "xdotool could not click " << logo.image;
        ASSERT_TRUE(recorder_.wait_opened(i + 1)) << "the default handler was not started for " << href;
        EXPECT_EQ(recorder_.starts().at(i), std::vector<std::string>{href});
        expect_stayed();
    }
    EXPECT_EQ(recorder_.starts().size(), logos.size());
    EXPECT_EQ(visible_windows(host_->process().pid()), 1u) << "a logo click opened a window";
}

}  // namespace
}  // namespace e2e
