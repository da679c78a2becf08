// Events in the real engine: between the page and native code, in order and
// with payloads that would break any script text; the shell's window events
// fired by real window-manager actions and checked against what X reports;
// a close request that a native listener refuses.
#include <gtest/gtest.h>

#include "host.hpp"

namespace e2e {
namespace {

// A failed request gives a null JSON value. Looping over null visits nothing, so the polling
// callers see no events in that round and try again.
json native_events(Host& host) {
    auto seen = host.request({{"op", "native-events"}});
    return seen.ok ? seen.value : json();
}

// `xwininfo` figures of a window: width, height and absolute position.
std::map<std::string, int> geometry(const std::string& xid) {
    std::map<std::string, int> out;
    auto info = run_capture({"xwininfo", "-id", xid}, 3s).value_or("");
    for (const auto& [key, label] : {std::pair<std::string, std::string>{"x", "Absolute upper-left X:"},
                                     {"y", "Absolute upper-left Y:"},
                                     {"width", "Width:"},
                                     {"height", "Height:"}}) {
        const auto at = info.find(label);
        // stoi skips the blanks after the label and stops at the end of the number, so "Width:
        // 640" gives 640. If xwininfo fails or a label is absent the key stays out of the map, and
        // a caller reading it with [] gets 0.
        if (at != std::string::npos) out[key] = std::stoi(info.substr(at + label.size()));
    }
    return out;
}

// Each test gets its own host and window, so listeners, recorded events and window state do not
// carry over from one test to the next.
class Events : public ::testing::Test {
protected:
    void SetUp() override {
        host_ = std::make_unique<Host>(
            json::array({{{"label", "main"}, {"url", "index.html"}, {"title", "vireo-e2e-events"}}}), home_.str());
        ASSERT_TRUE(host_->wait_loaded("vireo://localhost/index.html"));
        // The X window id is what wmctrl, xdotool and xwininfo act on; an empty one would make
        // each of those commands pointless, so setup fails here.
        xid_ = find_window("vireo-e2e-events").value_or("");
        ASSERT_FALSE(xid_.empty());
    }

    // Declared before host_ so that the directory outlives the host that uses it.
    TempDir home_;
    std::unique_ptr<Host> host_;
    std::string xid_;
};

TEST_F(Events, PageAndNativeCodeExchangeEventsInOrder) {
    // The listener is awaited before the first emit, so the events below cannot arrive ahead of
    // it.
    host_->eval(R"(
        window.got = [];
        await window.__VIREO_INTERNALS__.listen('native-to-page', e => window.got.push(e.payload));
        return 1;
    )");
    // Pasted into script text, this would close the script element, end any kind of string
    // literal, start a template substitution or break the line at U+2028. The last four bytes are
    // one character outside the basic plane, which JS holds as two units.
    const json tricky = "</script><script>window.broken = 1</script>\"'`${x}\\\u2028\xF0\x9F\x98\x80";
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(host_->request({{"op", "emit"}, {"event", "native-to-page"}, {"payload", i}}).ok);
    // Sent just before the copy for main, so a wrongly delivered event would take its place ahead
    // of the expected one.
    ASSERT_TRUE(
        host_->request({{"op", "emit"}, {"event", "native-to-page"}, {"payload", tricky}, {"target", "elsewhere"}}).ok);
    ASSERT_TRUE(
        host_->request({{"op", "emit"}, {"event", "native-to-page"}, {"payload", tricky}, {"target", "main"}}).ok);
    // 31 is the 30 numbers plus one tricky payload. The wait accepts more, and leaves it to the
    // exact comparison below to report an extra event.
    ASSERT_TRUE(host_->wait_for("window.got.length >= 31", 10s)) << host_->eval("return window.got;");
    json expected = json::array();
    for (int i = 0; i < 30; ++i) expected.push_back(i);
    expected.push_back(tricky);  // once: the event sent elsewhere never arrives
    EXPECT_EQ(host_->eval("return window.got;"), expected);
    // Had the payload been run as markup or script, it would have set this variable.
    EXPECT_EQ(host_->eval("return window.broken === undefined;"), true);

    host_->eval("return window.__VIREO_INTERNALS__.invoke('plugin:event|emit', "
                "{event: 'page-to-native', payload: {from: 'page', n: 1}});");
    host_->eval("return window.__VIREO_INTERNALS__.invoke('plugin:event|emit_to', "
                "{target: 'main', event: 'page-to-native', payload: 2});");
    // A plain emit is recorded with a null target, emit_to with the label it was given.
    json want = json::array(
        {{{"name", "page-to-native"}, {"target", nullptr}, {"payload", {{"from", "page"}, {"n", 1}}}},
         {{"name", "page-to-native"}, {"target", "main"}, {"payload", 2}}});
    json seen;
    EXPECT_TRUE(wait_until(
        [&] {
            // Rebuilt in each round, otherwise events from earlier polls would be counted again.
            // The filter by name leaves out whatever else the native listener recorded, such as
            // window events.
            seen = json::array();
            for (const json& e : native_events(*host_))
                if (e["name"] == "page-to-native") seen.push_back(e);
            return seen == want;
        },
        5s))
        << "native listener saw " << seen;

    // After unlisten nothing more arrives; the page's other calls still work.
    host_->eval(R"(
        const id = await window.__VIREO_INTERNALS__.listen('native-to-page', () => {});
        await window.__VIREO_INTERNALS__.unlisten('native-to-page', id);
        return 1;
    )");
    // The catch turns the rejection into a value, so the error text itself can be compared.
    EXPECT_EQ(host_->eval("return window.__VIREO_INTERNALS__.listen('x', 'not a function').catch(e => e);"),
              "listen: the handler must be a function");
}

TEST_F(Events, AppListenersHearApplicationWideEvents) {
    // The app group's register_listener takes the document's id like listen;
    // the bridge script's own id is private, so the page makes a document of
    // its own and fetches its events over the channel by hand.
    json got = host_->eval(R"(
        const id = await window.__VIREO_INTERNALS__.invoke('plugin:app|register_listener',
                                                           {event: 'app-wide', document: 'app-listener-test'});
        return {id};
    )");
    // Addressed to one window, so the application-wide listener must not get it. It is sent before
    // the untargeted event and would come first in the fetched list if it did.
    ASSERT_TRUE(
        host_->request({{"op", "emit"}, {"event", "app-wide"}, {"payload", "to main only"}, {"target", "main"}}).ok);
    ASSERT_TRUE(host_->request({{"op", "emit"}, {"event", "app-wide"}, {"payload", "to everyone"}}).ok);
    json events = host_->eval(R"(
        return await window.__VIREO_INTERNALS__.invoke('plugin:__VIREO_CHANNEL__|fetch', {document: 'app-listener-test'});
    )");
    // Comparing the whole array proves that one event arrived, and that it carries the id returned
    // at registration.
    EXPECT_EQ(events, json::array({{{"id", got["id"]}, {"event", "app-wide"}, {"payload", "to everyone"}}}));
    EXPECT_EQ(host_->eval("return window.__VIREO_INTERNALS__.invoke('plugin:app|remove_listener', "
                          "{event: 'app-wide', id: " +
                          got["id"].dump() + "});"),
              nullptr);
}

// Each stage makes the window manager act and then polls, since its work and the resulting events
// arrive later than the command returns. The page keeps just the last payload under each event
// name, so intermediate sizes and positions do not matter.
TEST_F(Events, WindowEventsFollowTheWindowManager) {
    host_->eval(R"(
        window.seen = {};
        for (const name of ['vireo://resize', 'vireo://move', 'vireo://focus', 'vireo://blur',
                            'vireo://theme-changed'])
          await window.__VIREO_INTERNALS__.listen(name, e => { window.seen[e.event] = e.payload; });
        return 1;
    )");
    // A maximized window may not take a new size, so that state is removed before the resize.
    ASSERT_TRUE(run_capture({"wmctrl", "-i", "-r", xid_, "-b", "remove,maximized_vert,maximized_horz"}));
    // The figures are gravity 0, position 140,120 and size 640x480.
    ASSERT_TRUE(run_capture({"wmctrl", "-i", "-r", xid_, "-e", "0,140,120,640,480"}));
    // The comparison is on text, so the order of the keys, height before width, is part of what is
    // expected.
    ASSERT_TRUE(
        host_->wait_for("JSON.stringify(window.seen['vireo://resize']) === '{\"height\":480,\"width\":640}'", 10s))
        << "expected a resize to 640x480, the page saw " << host_->eval("return window.seen;");
    std::map<std::string, int> x;
    // The position is checked against what X reports and not against 140,120, because a window
    // frame can shift the content. Both sides are read anew in each round until they agree.
    ASSERT_TRUE(wait_until(
        [&] {
            x = geometry(xid_);
            // Until a move event has come the value is undefined; the null makes is_object()
            // false, so the poll goes on.
            json move = host_->eval("return window.seen['vireo://move'] || null;");
            return move.is_object() && move["x"] == x["x"] && move["y"] == x["y"];
        },
        10s))
        << "the last move event " << host_->eval("return window.seen['vireo://move'] || null;")
        << " is not where X puts the window: " << x["x"] << "," << x["y"];
    EXPECT_EQ(x["width"], 640);
    EXPECT_EQ(x["height"], 480);

    // Minimized the window loses the focus; activated it gets it back.
    ASSERT_TRUE(run_capture({"xdotool", "windowactivate", "--sync", xid_}));
    // Clears what activation has just recorded, so the blur and focus found below come from the
    // steps that follow.
    host_->eval("window.seen = {}; return 1;");
    ASSERT_TRUE(run_capture({"xdotool", "windowminimize", "--sync", xid_}));
    EXPECT_TRUE(host_->wait_for("'vireo://blur' in window.seen", 10s)) << host_->eval("return window.seen;");
    ASSERT_TRUE(run_capture({"xdotool", "windowactivate", "--sync", xid_}));
    EXPECT_TRUE(host_->wait_for("'vireo://focus' in window.seen", 10s)) << host_->eval("return window.seen;");

    // Maximized by the window manager: the last resize is the size X reports.
    ASSERT_TRUE(run_capture({"wmctrl", "-i", "-r", xid_, "-b", "add,maximized_vert,maximized_horz"}));
    EXPECT_TRUE(wait_until(
        [&] {
            x = geometry(xid_);
            json resize = host_->eval("return window.seen['vireo://resize'] || null;");
            // The width condition keeps the old state from passing: at 640x480 the last resize
            // event already equals X's size, but 640 > 640 is false and polling continues.
            return x["width"] > 640 && resize == json{{"width", x["width"]}, {"height", x["height"]}};
        },
        10s))
        << "after maximizing, the last resize event " << host_->eval("return window.seen['vireo://resize'] || null;")
        << " is not X's size " << x["width"] << "x" << x["height"];

    // The system's dark preference switched at run time.
    ASSERT_TRUE(host_->request({{"op", "dark"}, {"on", true}}).ok);
    EXPECT_TRUE(host_->wait_for("window.seen['vireo://theme-changed'] === 'dark'", 10s))
        << host_->eval("return window.seen;");
}

// The same close request is made twice, first with the native listener refusing it and then with
// it allowed, so the listener's answer is the one difference between staying open and exiting.
TEST_F(Events, ANativeListenerCanKeepTheWindowOpen) {
    ASSERT_TRUE(host_->request({{"op", "keep-open"}, {"on", true}}).ok);
    // Asks for the window to be closed through the window manager, as a close button would, so the
    // application gets the chance to refuse.
    ASSERT_TRUE(run_capture({"wmctrl", "-i", "-c", xid_}));
    EXPECT_TRUE(wait_until(
        [&] {
            for (const json& e : native_events(*host_))
                if (e["name"] == "vireo://close-requested" && e["target"] == "main") return true;
            return false;
        },
        10s))
        << "no close request reached the native listener: " << native_events(*host_);
    // Still open and working.
    EXPECT_EQ(host_->eval("return 6 * 7;"), 42);
    // The event alone does not show that the refusal worked, so the page must still answer and the
    // window must still be found.
    EXPECT_TRUE(find_window("vireo-e2e-events", 2s));

    ASSERT_TRUE(host_->request({{"op", "keep-open"}, {"on", false}}).ok);
    ASSERT_TRUE(run_capture({"wmctrl", "-i", "-c", xid_}));
    // An empty status means the process did not end in time, so it is checked before it is read.
    auto status = host_->process().wait(15s);
    ASSERT_TRUE(status) << "the window did not close once the listener let it";
    EXPECT_EQ(*status, 0) << host_->process().stderr_text();
}

}  // namespace
}  // namespace e2e
