// A hostile page in the real engine: hand-made bridge messages on the raw
// channel, oversized and deeply nested payloads, invalid text, a page that
// hooks the JSON machinery to read the bridge's key, a cross-origin frame
// reaching for the channel, and a long run of calls with the UI process's
// memory watched. Nothing may crash, nothing dropped may be answered, no
// answer may reach another caller, and the calls around it all succeed.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "host.hpp"
#include "http_server.hpp"

namespace e2e {
namespace {

const std::string kTail = "! You've been greeted from C++!";

std::string greeting(const std::string& name) { return "Hello, " + name + kTail; }

// Resident memory of a process in KiB (VmRSS from /proc), or -1.
long rss_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

class Hostile : public ::testing::Test {
protected:
    void SetUp() override {
        server_.page("/", "<!doctype html><title>hostile</title><p>hostile page</p>");
        url_ = server_.url("/");
        host_ = std::make_unique<Host>(
            json::array({{{"label", "main"}, {"url", url_}, {"title", "vireo-e2e-hostile"}}}), home_.str());
        ASSERT_TRUE(host_->wait_loaded(url_)) << "the page did not load; stderr: " << host_->process().stderr_text();
        ASSERT_TRUE(host_->wait_for("window.__VIREO_INTERNALS__ && window.__test_channel"));
    }

    // The page still works: a greet round trip succeeds.
    void expect_alive(const std::string& name) {
        EXPECT_EQ(
            host_->eval("return await window.__VIREO_INTERNALS__.invoke('greet', {name: " + json(name).dump() + "});"),
            greeting(name))
            << "stderr: " << host_->process().stderr_text();
    }

    TempDir home_;
    HttpServer server_;
    std::string url_;
    std::unique_ptr<Host> host_;
};

// Each hand-made message goes out on the raw channel between two real calls.
// None may be answered (they carry no valid key, or are not well-formed
// calls at all); every real call gets its own answer, once.
TEST_F(Hostile, HandMadeMessagesAreDroppedAndTheCallsAroundThemSucceed) {
    json got = host_->eval(R"(
        const invoke = window.__VIREO_INTERNALS__.invoke;
        const raw = window.__test_channel;
        const call = (cmd, extra) => JSON.stringify(Object.assign({cmd, callback: 0, error: 1}, extra));
        // [label, json argument, bytes argument (third when present), callback, more arguments]
        const hostile = [
          ['wrong key', call('greet', {key: 'AAAAAAAAAAAAAAAAAAAA', payload: {name: 'x'}})],
          ['no key', call('greet', {payload: {name: 'x'}})],
          ['empty key', call('greet', {key: '', payload: {name: 'x'}})],
          ['not JSON', 'greet(x)'],
          ['empty text', ''],
          ['truncated', '{"cmd":"greet","callback":0'],
          ['array', '[1,2,3]'],
          ['number', '42'],
          ['null', 'null'],
          ['no cmd', JSON.stringify({callback: 0, error: 1, key: 'k'})],
          ['no callback', JSON.stringify({cmd: 'greet', error: 1, key: 'k'})],
          ['no error', JSON.stringify({cmd: 'greet', callback: 0, key: 'k'})],
          ['cmd a number', call(7, {key: 'k'})],
          ['callback negative', call('greet', {callback: -1, key: 'k'})],
          ['callback fractional', call('greet', {callback: 1.5, key: 'k'})],
          ['callback a string', call('greet', {callback: '0', key: 'k'})],
          ['error null', call('greet', {error: null, key: 'k'})],
          ['key a number', call('greet', {key: 12})],
          ['unknown field', call('greet', {key: 'k', extra: true})],
          ['payload and bytes', call('greet', {key: 'k', payload: {name: 'x'}}), new Uint8Array([1, 2])],
          ['ids of a real call', call('greet', {callback: 2, error: 3, key: 'k', payload: {name: 'stolen'}})],
          ['NUL inside', call('greet', {key: 'k\u0000', payload: {name: 'x\u0000y'}})],
          ['json not a string', {cmd: 'greet'}],
          ['json a number', 5],
          ['bytes not a buffer', call('greet', {key: 'k'}), {length: 4, 0: 1}],
          ['bytes null', call('greet', {key: 'k'}), null],
          ['callback not a function', call('greet', {key: 'k'}), undefined, 'not a function'],
          ['four arguments', call('greet', {key: 'k'}), new Uint8Array([1]), undefined, [1]],
        ];
        const answered = [];
        const replies = [];
        let n = 0;
        for (const [label, text, bytes, callback, more] of hostile) {
          replies.push(invoke('greet', {name: 'before ' + n}));
          try {
            const args = [text, callback !== undefined ? callback : (ok, value) => answered.push({label, ok, value})];
            if (bytes !== undefined) args.push(bytes);
            raw(...args, ...(more || []));
          } catch (e) {
            // Refused by the channel itself: fine, as long as nothing crashes.
          }
          replies.push(invoke('greet', {name: 'after ' + n}));
          n++;
        }
        const settled = await Promise.all(replies);
        // Give a stray answer time to arrive.
        await new Promise(r => setTimeout(r, 500));
        return {answered, settled};
    )");
    EXPECT_EQ(got["answered"], json::array()) << "a dropped message was answered";
    ASSERT_TRUE(got["settled"].is_array());
    const json& settled = got["settled"];
    ASSERT_EQ(settled.size() % 2, 0u);
    for (size_t i = 0; i < settled.size(); i += 2) {
        EXPECT_EQ(settled[i], greeting("before " + std::to_string(i / 2)));
        EXPECT_EQ(settled[i + 1], greeting("after " + std::to_string(i / 2)));
    }
    // The three well-formed calls without the right key get one line each
    // (one more for a NUL-bearing key); malformed ones are dropped quietly.
    EXPECT_TRUE(host_->process().wait_stderr("dropped a command bridge call", 5s, 3))
        << "expected at least three dropped-call lines, saw: " << host_->process().stderr_text();
    expect_alive("still here");
}

// A 64 MB argument, a 64 MB bytes payload and a 64 MB message with a wrong
// key; nesting 10,000 deep through invoke and 200,000 deep on the raw channel.
TEST_F(Hostile, HugeAndDeepPayloadsAreAnsweredOrDropped) {
    json got = host_->eval(R"(
        const invoke = window.__VIREO_INTERNALS__.invoke;
        const settle = p => p.then(v => ({ok: true, v: typeof v === 'string' ? v.slice(0, 80) : v}),
                                   e => ({ok: false, v: String(e).slice(0, 200)}));
        const big = 'x'.repeat(64 << 20);
        let deep = [];
        for (let i = 0; i < 10000; i++) deep = [deep];
        // The deepest arguments read: the message object and the arguments
        // object are two of the 128 levels.
        let deepest = [];
        for (let i = 1; i < 126; i++) deepest = [deepest];
        const answered = [];
        window.__test_channel(JSON.stringify({cmd: 'greet', callback: 0, error: 1, key: 'k', payload: {pad: big}}),
                              (ok, v) => answered.push('big'));
        const rawDeep = '{"cmd":"greet","callback":0,"error":1,"key":"k","payload":' + '['.repeat(200000) +
                        ']'.repeat(200000) + '}';
        window.__test_channel(rawDeep, (ok, v) => answered.push('deep'));
        const results = {
          bigArgument: await settle(invoke('greet', {name: 'big', pad: big})),
          bigBytes: await settle(invoke('greet', new Uint8Array(64 << 20))),
          deepArgument: await settle(invoke('greet', {name: 'deep', pad: deep})),
          deepestArgument: await settle(invoke('greet', {name: 'deepest', pad: deepest})),
          pastDeepest: await settle(invoke('greet', {name: 'past', pad: [deepest]})),
          deepName: await settle(invoke('greet', {name: deep})),
          after: await settle(invoke('greet', {name: 'after'})),
        };
        await new Promise(r => setTimeout(r, 500));
        results.answered = answered;
        return results;
    )",
                           "main", 120s);
    const std::string bad = "invalid args `name` for command `greet`: ";
    EXPECT_EQ(got["bigArgument"], (json{{"ok", true}, {"v", greeting("big")}}));
    EXPECT_EQ(got["bigBytes"],
              (json{{"ok", false},
                    {"v", bad + "command greet expected a value for key name but the IPC call used a bytes payload"}}));
    // Page JSON nested past 128 levels is refused before anything walks it.
    const json too_deep = {{"ok", false}, {"v", "Invalid command bridge call: nested too deeply"}};
    EXPECT_EQ(got["deepArgument"], too_deep);
    EXPECT_EQ(got["deepestArgument"], (json{{"ok", true}, {"v", greeting("deepest")}}));
    EXPECT_EQ(got["pastDeepest"], too_deep);
    EXPECT_EQ(got["deepName"], too_deep);
    EXPECT_EQ(got["after"], (json{{"ok", true}, {"v", greeting("after")}}));
    EXPECT_EQ(got["answered"], json::array());
    expect_alive("after huge");
}

// Lone surrogates cannot become UTF-8: through invoke they travel as JSON
// escapes and arrive as U+FFFD; raw on the channel (without the key) they
// are dropped and must not break it. A command name that is not text is
// refused by the page script at once. Every real call settles.
TEST_F(Hostile, LoneSurrogatesAndOddCommandNamesAreAnswered) {
    json got = host_->eval(R"(
        const invoke = window.__VIREO_INTERNALS__.invoke;
        const outcome = p => Promise.race([
          p.then(v => ({ok: true, v}), e => ({ok: false, v: String(e)})),
          new Promise(r => setTimeout(() => r('pending'), 5000)),
        ]);
        const answered = [];
        for (const text of ['\uD800', '\uDFFF', 'a\uD800b', '\uDC00\uD800'])
          window.__test_channel('{"cmd":"greet","callback":0,"error":1,"key":"k","payload":{"name":"' + text + '"}}',
                                (ok, v) => answered.push(v));
        return {
          high: await outcome(invoke('greet', {name: '\uD800'})),
          low: await outcome(invoke('greet', {name: 'x\uDFFF'})),
          cmd: await outcome(invoke('gr\uD800eet', {})),
          pair: await outcome(invoke('greet', {name: '\uD83D\uDE00'})),
          number: await outcome(invoke(7, {})),
          none: await outcome(invoke(undefined)),
          object: await outcome(invoke({toString() { return 'greet'; }}, {name: 'x'})),
          answered,
        };
    )");
    const std::string fffd = "\xEF\xBF\xBD";
    EXPECT_EQ(got["high"], (json{{"ok", true}, {"v", greeting(fffd)}}));
    EXPECT_EQ(got["low"], (json{{"ok", true}, {"v", greeting("x" + fffd)}}));
    EXPECT_EQ(got["cmd"], (json{{"ok", false}, {"v", "Command gr" + fffd + "eet not found"}}));
    EXPECT_EQ(got["pair"], (json{{"ok", true}, {"v", greeting("\xF0\x9F\x98\x80")}}));
    EXPECT_EQ(got["number"], (json{{"ok", false}, {"v", "invoke: the command name must be a string, got number"}}));
    EXPECT_EQ(got["none"], (json{{"ok", false}, {"v", "invoke: the command name must be a string, got undefined"}}));
    EXPECT_EQ(got["object"], (json{{"ok", false}, {"v", "invoke: the command name must be a string, got object"}}));
    EXPECT_EQ(got["answered"], json::array());
    expect_alive("after surrogates");
}

// A page that hooks Object.prototype.toJSON, JSON.stringify and the array
// and promise machinery sees every value it passes, but never the message
// envelope with the bridge's key.
TEST_F(Hostile, HooksOnThePageNeverSeeTheKey) {
    json got = host_->eval(R"(
        const seen = [];
        let sawArguments = false;
        Object.defineProperty(Object.prototype, 'toJSON', {
          configurable: true,
          get() {
            if (this && typeof this === 'object' && 'key' in this) seen.push(String(this.key));
            if (this && this.name === 'hooked') sawArguments = true;
            return undefined;
          },
        });
        const originalStringify = JSON.stringify;
        JSON.stringify = function (v, ...rest) {
          if (v && typeof v === 'object' && 'key' in v) seen.push(String(v.key));
          return originalStringify.call(this, v, ...rest);
        };
        let reply;
        try {
          reply = await window.__VIREO_INTERNALS__.invoke('greet', {name: 'hooked'});
        } finally {
          delete Object.prototype.toJSON;
          JSON.stringify = originalStringify;
        }
        return {reply, seen, sawArguments};
    )");
    EXPECT_EQ(got["reply"], greeting("hooked"));
    EXPECT_EQ(got["sawArguments"], true) << "the hook never ran: the test proves nothing";
    EXPECT_EQ(got["seen"], json::array()) << "the page read the bridge key";
}

// A frame from another origin gets no channel and cannot reach the parent's
// bridge; the parent's own calls keep working.
TEST_F(Hostile, CrossOriginFrameHasNoChannel) {
    // Same server, other host name: another origin.
    const std::string frame_url = "http://localhost:" + std::to_string(server_.port()) + "/frame";
    server_.page("/frame", R"(<!doctype html><script>
        const report = {};
        report.channel = typeof window.__vireo_channel;
        report.testChannel = typeof window.__test_channel;
        report.internals = typeof window.__VIREO_INTERNALS__;
        report.messageHandlers = typeof (window.webkit && window.webkit.messageHandlers);
        try { report.parentInternals = typeof parent.__VIREO_INTERNALS__; } catch (e) { report.parentInternals = e.name; }
        try { report.parentChannel = typeof parent.__test_channel; } catch (e) { report.parentChannel = e.name; }
        try { report.topChannel = typeof top.__vireo_channel; } catch (e) { report.topChannel = e.name; }
        parent.postMessage(JSON.stringify(report), '*');
        </script>)");
    json got = host_->eval(R"(
        const report = new Promise(resolve => addEventListener('message', e => resolve(JSON.parse(e.data))));
        const frame = document.createElement('iframe');
        frame.src = )" + json(frame_url).dump() +
                           R"(;
        document.body.appendChild(frame);
        const seen = await Promise.race([report, new Promise(r => setTimeout(() => r('no report'), 10000))]);
        const after = await window.__VIREO_INTERNALS__.invoke('greet', {name: 'parent'});
        return {seen, after};
    )");
    EXPECT_EQ(got["seen"], (json{{"channel", "undefined"},
                                 {"testChannel", "undefined"},
                                 {"internals", "undefined"},
                                 {"messageHandlers", "undefined"},
                                 {"parentInternals", "SecurityError"},
                                 {"parentChannel", "SecurityError"},
                                 {"topChannel", "SecurityError"}}));
    EXPECT_EQ(got["after"], greeting("parent"));
}

// 100,000 greet calls in 20 waves of 5,000 in flight: all answered, each
// with its own greeting, and the UI process's resident memory stays flat.
TEST_F(Hostile, HundredThousandCallsInWavesKeepMemoryFlat) {
    constexpr int kWaves = 20;
    constexpr int kPerWave = 5000;
    const pid_t pid = host_->process().pid();
    std::vector<long> rss;
    for (int wave = 0; wave < kWaves; ++wave) {
        json got = host_->eval(R"(
            const invoke = window.__VIREO_INTERNALS__.invoke;
            const wave = )" + std::to_string(wave) +
                                   R"(;
            const calls = [];
            for (let i = 0; i < )" +
                                   std::to_string(kPerWave) +
                                   R"(; i++) calls.push(invoke('greet', {name: wave + '.' + i}));
            const replies = await Promise.all(calls);
            return {count: replies.length,
                    wrong: replies.findIndex((r, i) => r !== 'Hello, ' + wave + '.' + i + "! You've been greeted from C++!")};
        )",
                               "main", 180s);
        ASSERT_EQ(got, (json{{"count", kPerWave}, {"wrong", -1}})) << "wave " << wave;
        rss.push_back(rss_kib(pid));
    }
    ASSERT_GT(rss.front(), 0);
    // The first wave warms caches and pools up; growth is measured after it.
    const long growth = rss.back() - rss.front();
    std::ostringstream all;
    for (long r : rss) all << r << ' ';
    RecordProperty("rss_first_wave_kib", std::to_string(rss.front()));
    RecordProperty("rss_last_wave_kib", std::to_string(rss.back()));
    std::printf("[ memory   ] VmRSS after each wave (KiB): %s; growth first->last: %ld KiB\n", all.str().c_str(),
                growth);
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer holds freed memory in its quarantine (256 MB by
    // default), so resident memory says nothing about leaks there.
#else
    EXPECT_LT(growth, 32 * 1024) << "the UI process grew by " << growth << " KiB over " << kWaves - 1 << " waves";
#endif
    expect_alive("after waves");
}

}  // namespace
}  // namespace e2e
