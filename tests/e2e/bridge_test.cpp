// The command bridge and `greet` in the real engine, from the app-local page
// and from a remote page on 127.0.0.1.
#include <gtest/gtest.h>

#include "host.hpp"
#include "http_server.hpp"

namespace e2e {
namespace {

// Runs one invoke and reports {ok, value} whichever way the promise settles.
std::string call(const std::string& cmd, const std::string& args_js) {
    // The command is quoted by the JSON dump, while args_js goes in raw as a JS expression:
    // call("greet", "{name: 42}") becomes invoke("greet", {name: 42}). Empty args_js leaves out
    // the second argument altogether. The rejection handler turns an error into an ordinary value,
    // so a test can compare both outcomes in the same way.
    return "return window.__VIREO_INTERNALS__.invoke(" + json(cmd).dump() + (args_js.empty() ? "" : ", " + args_js) +
           ").then(v => ({ok: true, value: v}), e => ({ok: false, value: e}));";
}

// The parameter picks the page's origin: true loads the app's own index.html, false a page from
// the local HTTP server. Every TEST_P below therefore runs once per origin and must expect the
// same result from both.
class Bridge : public ::testing::TestWithParam<bool> {
protected:
    // Registers the page before the window that loads it starts. A failed ASSERT in here keeps the
    // test body from running, so the tests may take host_ and the invoke object as present.
    void SetUp() override {
        server_.page("/", "<!doctype html><title>remote</title><p>remote page</p>");
        bool local = GetParam();
        url_ = local ? "vireo://localhost/index.html" : server_.url("/");
        host_ = std::make_unique<Host>(
            json::array({{{"label", "main"}, {"url", local ? "index.html" : url_}, {"title", "vireo-e2e-bridge"}}}),
            home_.str());
        ASSERT_TRUE(host_->wait_loaded(url_)) << "the page did not load; stderr: " << host_->process().stderr_text();
        ASSERT_TRUE(host_->wait_for("window.__VIREO_INTERNALS__"));
    }

    // Members are destroyed in reverse order, so the host goes before the server and the home
    // directory it was started with.
    TempDir home_;
    HttpServer server_;
    std::string url_;
    std::unique_ptr<Host> host_;
};

// One invoke and its exact outcome; value holds the reply when ok is true and the rejection text
// when it is false.
struct Case {
    std::string cmd;
    std::string args;  // JS expression, empty for none
    bool ok;
    json value;
};

TEST_P(Bridge, GreetAnswersAndRejectsExactly) {
    const std::string tail = "! You've been greeted from C++!";
    const std::string bad = "invalid args `name` for command `greet`: ";
    const std::vector<Case> cases = {
        {"greet", "{name: 'Ada'}", true, "Hello, Ada" + tail},
        {"greet", "{name: ''}", true, "Hello, " + tail},
        {"greet", "{name: ' \"q\" \\\\ \\n é 日本 '}", true, "Hello,  \"q\" \\ \n é 日本 " + tail},
        {"greet", "{name: 'Ada', extra: 1}", true, "Hello, Ada" + tail},
        {"greet", "", false, bad + "command greet missing required key name"},
        {"greet", "{Name: 'Ada'}", false, bad + "command greet missing required key name"},
        {"greet", "{name: null}", false, bad + "invalid type: null, expected a borrowed string"},
        {"greet", "{name: 42}", false, bad + "invalid type: integer `42`, expected a borrowed string"},
        {"greet", "{name: [1]}", false, bad + "invalid type: sequence, expected a borrowed string"},
        {"greet", "new Uint8Array([1, 2, 3])", false,
         bad + "command greet expected a value for key name but the IPC call used a bytes payload"},
        {"Greet", "{name: 'Ada'}", false, "Command Greet not found"},
        {"greet ", "{name: 'Ada'}", false, "Command greet  not found"},
    };
    for (const Case& c : cases) {
        json got = host_->eval(call(c.cmd, c.args));
        // Compares ok and value together, so the right text on the wrong side of the promise still
        // fails. EXPECT lets the remaining rows run.
        EXPECT_EQ(got, (json{{"ok", c.ok}, {"value", c.value}})) << "invoke(" << c.cmd << ", " << c.args << ")";
    }
}

// Checks two separate things. Promise.all returns replies by request index whatever order they
// settle in, so wrong finds a reply paired with another call. The order array grows as the
// promises settle, so unordered finds a call that overtook another: settling as 0, 2, 1 gives 1.
// In both, -1 means that no mismatch was found.
TEST_P(Bridge, TenThousandCallsInFlightResolveInOrder) {
    json got = host_->eval(R"(
        const invoke = window.__VIREO_INTERNALS__.invoke;
        const order = [];
        const calls = [];
        for (let i = 0; i < 10000; i++)
            calls.push(invoke('greet', {name: 'n' + i}).then(r => { order.push(i); return r; }));
        const replies = await Promise.all(calls);
        const wrong = replies.findIndex((r, i) => r !== 'Hello, n' + i + "! You've been greeted from C++!");
        const unordered = order.findIndex((v, i) => v !== i);
        return {count: replies.length, wrong, unordered};
    )",
                           "main", 120s);
    EXPECT_EQ(got, (json{{"count", 10000}, {"wrong", -1}, {"unordered", -1}}));
}

TEST_P(Bridge, WrongKeyOnTheRawChannelIsDroppedWithOneLine) {
    // The raw channel of this document, kept by the test host's early script.
    json got = host_->eval(R"(
        const settled = [];
        for (const key of ['AAAAAAAAAAAAAAAAAAAA', undefined]) {
            const message = {cmd: 'greet', callback: 1, error: 2, payload: {name: 'x'}};
            if (key !== undefined) message.key = key;
            window.__test_channel(JSON.stringify(message), (ok, v) => settled.push(v));
        }
        // A well-formed call after them still succeeds.
        const after = await window.__VIREO_INTERNALS__.invoke('greet', {name: 'after'});
        return {settled, after};
    )");
    EXPECT_EQ(got["after"], "Hello, after! You've been greeted from C++!");
    // The page reads settled after awaiting a later, valid call, so an answer to either earlier
    // message had time to show up.
    EXPECT_EQ(got["settled"], json::array()) << "a dropped call was answered";
    const std::string line = "dropped a command bridge call";
    ASSERT_TRUE(host_->process().wait_stderr(line, 5s, 2))
        << "expected one line per dropped call, saw: " << host_->process().stderr_text();
    std::string err = host_->process().stderr_text();
    // The wait above ends once two lines are there; this count also fails on a third.
    EXPECT_EQ(host_->process().count_stderr(line), 2u) << "expected one line per dropped call: " << err;
    EXPECT_EQ(err.find("AAAAAAAAAAAAAAAAAAAA"), std::string::npos) << err;
    // The real key never shows either: it is the only 20-character Z85 word in
    // the bridge script, which the page cannot read.
    EXPECT_EQ(host_->eval("return typeof window.__vireo_channel;"), "undefined");
}

// The toJSON hook records the own properties of objects being serialised, and the setter on
// Object.prototype catches a plain assignment to key. The pattern then looks for a recorded key=
// entry or a bare value of exactly 20 characters. Both hooks are removed in the finally block,
// before the result itself is returned.
TEST_P(Bridge, PageScriptsCannotReadTheKey) {
    // A page that hooks serialisation and property writes sees no key.
    json got = host_->eval(R"(
        const seen = [];
        Object.defineProperty(Object.prototype, 'toJSON', {configurable: true, value() {
            seen.push(Object.keys(this).map(k => k + '=' + String(this[k])).join(';')); return this; }});
        Object.defineProperty(Object.prototype, 'key', {configurable: true,
            set(v) { seen.push(String(v)); }, get() { return undefined; }});
        let reply;
        try { reply = await window.__VIREO_INTERNALS__.invoke('greet', {name: 'Ada'}); }
        finally { delete Object.prototype.toJSON; delete Object.prototype.key; }
        return {reply, leaked: seen.some(s => /(^|;)key=|^.{20}$/.test(s))};
    )");
    // The reply is compared too, so the test cannot pass merely because the call failed under the
    // hooks.
    EXPECT_EQ(got, (json{{"reply", "Hello, Ada! You've been greeted from C++!"}, {"leaked", false}}));
}

INSTANTIATE_TEST_SUITE_P(Origins, Bridge, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "AppLocal" : "Remote"; });

}  // namespace
}  // namespace e2e
