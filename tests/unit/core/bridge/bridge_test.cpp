// The native end of the bridge: message reading, the key check, dispatch to
// the gate, command groups and the command table, and one-shot replies.
#include <gtest/gtest.h>

#include "core/bridge/bridge.hpp"
#include "core/bridge/message.hpp"
#include "core/text/z85.hpp"
#include "support/reply_sink.hpp"
#include "vireo/fatal.hpp"

namespace vireo {
namespace {

using testing::RecordingSink;

// Twenty characters, the length z85::encode gives for a 16-byte key.
constexpr std::string_view kKey = "0123456789abcdefghij";

// Builds a complete call with fixed callback and error ids. The ids can be the same everywhere
// because these tests read answers from a sink.
std::string message(std::string_view cmd, const Json& payload, std::string_view key = kKey) {
    return Json{{"cmd", cmd}, {"callback", 1}, {"error", 2}, {"key", key}, {"payload", payload}}.dump();
}

// Only the payload and the key may be left out. Ids must be unsigned integers, so -1 and 1.5 both
// fail, and an unknown field is refused rather than ignored.
TEST(Message, RejectsWhatIsNotAWellFormedCall) {
    struct Case {
        const char* json;
        bool ok;
    };
    const Case cases[] = {
        {R"({"cmd":"a","callback":1,"error":2,"key":"k","payload":{}})", true},
        {R"({"cmd":"a","callback":1,"error":2,"key":"k"})", true},     // no payload: {}
        {R"({"cmd":"a","callback":1,"error":2,"payload":{}})", true},  // no key: a wrong key, not malformed
        {"not json", false},
        {"[1,2]", false},
        {R"({"callback":1,"error":2,"key":"k"})", false},
        {R"({"cmd":7,"callback":1,"error":2,"key":"k"})", false},
        {R"({"cmd":"a","callback":-1,"error":2,"key":"k"})", false},
        {R"({"cmd":"a","callback":1.5,"error":2,"key":"k"})", false},
        {R"({"cmd":"a","callback":1,"key":"k"})", false},
        {R"({"cmd":"a","callback":1,"error":2,"key":5})", false},
        {R"({"cmd":"a","callback":1,"error":2,"key":"k","extra":0})", false},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_message(c.json).ok(), c.ok) << c.json;
}

TEST(Message, BytesTravelBesideTheJson) {
    std::vector<uint8_t> bytes{0, 255, 7};
    auto m = parse_message(R"({"cmd":"a","callback":1,"error":2,"key":"k"})", bytes);
    ASSERT_TRUE(m);
    EXPECT_EQ(std::get<std::vector<uint8_t>>(m->payload), bytes);
    // Bytes take the place of the payload field, so a message that carries both is refused as
    // ambiguous.
    EXPECT_FALSE(parse_message(R"({"cmd":"a","callback":1,"error":2,"key":"k","payload":{}})", bytes));
}

TEST(Message, LoneSurrogateEscapesReadAsReplacementCharacters) {
    struct Case {
        const char* name;      // the payload's name as JSON text
        const char* expected;  // as UTF-8
    };
    const Case cases[] = {
        {R"("\uD800")", "\xEF\xBF\xBD"},
        {R"("x\uDFFF")", "x\xEF\xBF\xBD"},
        {R"("\uDC00\uD800")", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {R"("\uD800\u0041")", "\xEF\xBF\xBD"
                              "A"},
        {R"("\uD83D\uDE00")", "\xF0\x9F\x98\x80"},  // a pair stays one character
        {R"("\\uD800")", "\\uD800"},                // an escaped backslash, not an escape
    };
    for (const Case& c : cases) {
        auto m = parse_message(std::string(R"({"cmd":"a","callback":1,"error":2,"key":"k","payload":{"name":)") +
                               c.name + "}}");
        ASSERT_TRUE(m) << c.name << ": " << m.error();
        EXPECT_EQ(std::get<Json>(m->payload)["name"], c.expected) << c.name;
    }
    // Command names get the same replacement as arguments. The expected literal is split before
    // "eet" because e is a hex digit and would extend the \xBD escape.
    auto cmd = parse_message(R"({"cmd":"gr\uD800eet","callback":1,"error":2,"key":"k"})");
    ASSERT_TRUE(cmd);
    EXPECT_EQ(cmd->cmd, "gr\xEF\xBF\xBD"
                        "eet");
}

// The key is looked for even in text that parse_message refuses, including one cut off inside its
// payload. This is what lets the bridge tell a broken call from its own page, which deserves an
// error answer, from one it should drop. A key that is not a string counts as no key.
TEST(Message, KeyIsFoundInMessagesThatCannotBeRead) {
    EXPECT_EQ(message_key(R"({"cmd":7,"callback":1,"error":2,"key":"abc"})"), "abc");
    EXPECT_EQ(message_key(R"({"cmd":"a", "key" : "abc", "extra":1})"), "abc");
    EXPECT_EQ(message_key(R"({"cmd":"a","callback":1,"error":2,"key":"abc","payload":{"x":)"), "abc");
    EXPECT_EQ(message_key(R"({"cmd":"a","key":5})"), std::nullopt);
    EXPECT_EQ(message_key("not json"), std::nullopt);
}

// Z85 turns every 4 bytes into 5 characters, so the 8 bytes here give 10 characters and the 16
// bytes below give 20.
TEST(Z85, EncodesTheReferenceVectorAndRoundTrips) {
    const std::vector<uint8_t> hello{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
    EXPECT_EQ(z85::encode(hello), "HelloWorld");
    EXPECT_EQ(z85::decode("HelloWorld"), hello);
    std::vector<uint8_t> key(16);
    // The cast wraps modulo 256, so the bytes run 255, 36, 73 and so on, starting at the top of
    // the range.
    for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(i * 37 + 255);
    auto text = z85::encode(key);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->size(), 20u);
    EXPECT_EQ(z85::decode(*text), key);
    // Three bytes do not fill a group of four, and the encoder refuses them instead of padding.
    EXPECT_FALSE(z85::encode(std::vector<uint8_t>(3)));
    EXPECT_FALSE(z85::decode(std::string("Hell\x7forld")));
    // Each % has the value 82, so the group comes to 82 * 52822061 = 4331409002, which does not
    // fit in 32 bits.
    EXPECT_FALSE(z85::decode("%%%%%"));  // above 2^32
}

// A group with one synchronous and one asynchronous command.
class EchoGroup final : public Plugin {
public:
    // The part between "plugin:" and "|" in a full command name.
    std::string_view name() const override { return "echo"; }
    // Decides where the command runs: "later" is answered from the worker pool, "now" before
    // Bridge::handle returns.
    bool is_async(std::string_view command) const override { return command == "later"; }
    bool handle(std::string_view command, Invoke& call, const CommandEnv&) override {
        // Returning false with the reply unused leaves the bridge able to answer that the command
        // was not found.
        if (command != "now" && command != "later") return false;
        std::move(call.reply).resolve(Json{{"command", command}, {"origin", call.origin.local()}});
        return true;
    }
};

// A bridge wired to real parts: a permission gate, the echo group, an application handler and a
// pool with one worker. Tests send it JSON text and read the recorded answers.
class BridgeDispatch : public ::testing::Test {
protected:
    BridgeDispatch()
        : context_(Config{}, PackageInfo{}, PermissionTable{}, AssetTable{}, std::nullopt),
          gate_(table()),
          bridge_(std::string(kKey), context_, gate_, groups(), handler(), pool_) {}

    // Lets the window "main" use three echo commands from local pages only. "missing" is listed
    // although EchoGroup does not handle it, so a test can tell "not found" from "not allowed".
    static PermissionTable table() {
        PermissionTable t;
        ResolvedEntry local{std::nullopt, {"main"}, {}, OriginRule{true, ""}};
        t.allowed["plugin:echo|now"] = {local};
        t.allowed["plugin:echo|later"] = {local};
        t.allowed["plugin:echo|missing"] = {local};
        return t;
    }
    // The returned span views groups_, so the vector must stay alive and must not grow while the
    // span is in use.
    std::span<const std::unique_ptr<Plugin>> groups() {
        groups_.push_back(std::make_unique<EchoGroup>());
        return groups_;
    }
    InvokeHandler handler() {
        return [this](Invoke& call) {
            // Counted before the name is looked at, so even a command the handler declines shows
            // that the call got this far.
            ++app_calls_;
            if (call.command == "echo_name") {
                std::move(call.reply).resolve(std::get<Json>(call.payload)["name"]);
                return true;
            }
            if (call.command != "hello") return false;
            std::move(call.reply).resolve("hi");
            return true;
        };
    }

    // Sends one message from a page at `url` and returns the answers seen.
    std::vector<testing::Recorded> send(const std::string& json, std::string url = "vireo://localhost/index.html",
                                        bool* accepted = nullptr) {
        auto sink = std::make_shared<RecordingSink>();
        // Only answers given before handle returns are sure to be in the result, so a test of an
        // asynchronous command has to keep its own sink and wait.
        bool ok = bridge_.handle(json, std::nullopt, CallSite{"main", "main", std::move(url), "vireo://localhost"},
                                 sink);
        if (accepted) *accepted = ok;
        return sink->answers;
    }

    // Members are built in this order whatever the initialiser list says. bridge_ has to stay
    // last: its initialiser calls groups(), which fills groups_, and passes in the pool and the
    // gate, so all of them must exist already. It is also destroyed first, before the things it
    // was given.
    Context context_;
    PermissionGate gate_;
    WorkerPool pool_{1};
    std::vector<std::unique_ptr<Plugin>> groups_;
    int app_calls_ = 0;
    Bridge bridge_;
};

// A readable message with a wrong, empty or absent key gets no answer at all, only a single line
// on stderr. That line must contain neither the key that was sent nor the expected one.
TEST_F(BridgeDispatch, WrongOrMissingKeyIsDroppedWithOneLineNamingNoKey) {
    for (std::string json : {message("hello", {}, "AAAAAAAAAAAAAAAAAAAA"), message("hello", {}, ""),
                             std::string(R"({"cmd":"hello","callback":1,"error":2})")}) {
        ::testing::internal::CaptureStderr();
        // Starts as true so that the false below can only come from the bridge.
        bool accepted = true;
        auto answers = send(json, "vireo://localhost/", &accepted);
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(accepted) << json;
        EXPECT_TRUE(answers.empty()) << json;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(err.find("AAAAAAAAAAAAAAAAAAAA"), std::string::npos) << err;
        EXPECT_EQ(err.find(kKey), std::string::npos) << err;
    }
    // None of the three messages reached the application handler.
    EXPECT_EQ(app_calls_, 0);
}

// The text "{" yields neither a call nor a key, and unlike a readable message with a wrong key it
// writes nothing to stderr.
TEST_F(BridgeDispatch, MalformedMessagesAreDroppedQuietly) {
    ::testing::internal::CaptureStderr();
    bool accepted = true;
    EXPECT_TRUE(send("{", "vireo://localhost/", &accepted).empty());
    EXPECT_FALSE(accepted);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // A well-formed call right after is unaffected.
    auto answers = send(message("hello", {}));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].value, "hi");
}

// When the key can be recovered and is right, handle returns true and the caller gets a rejection
// saying what was wrong, so its promise does not stay open.
TEST_F(BridgeDispatch, CallsWithTheRightKeyAreAnsweredEvenWhenUnreadable) {
    const std::string key(kKey);
    struct Case {
        std::string json;
        std::string error;
    };
    const Case cases[] = {
        {R"({"cmd":7,"callback":1,"error":2,"key":")" + key + R"("})",
         "Invalid command bridge call: field cmd is missing or not a string"},
        {R"({"callback":1,"error":2,"key":")" + key + R"("})",
         "Invalid command bridge call: field cmd is missing or not a string"},
        {R"({"cmd":"hello","callback":1,"error":2,"key":")" + key + R"(","extra":0})",
         "Invalid command bridge call: unknown field \"extra\""},
        {R"({"cmd":"hello","callback":-1,"error":2,"key":")" + key + R"("})",
         "Invalid command bridge call: field callback is not an unsigned integer"},
        {R"({"cmd":"hello","callback":1,"error":2,"key":")" + key + R"(","payload":{"x":)",
         "Invalid command bridge call: message is not JSON"},
        // Arguments nested past the limit, and far past it: refused before
        // anything walks them (a deep value would overflow the stack).
        {R"({"cmd":"hello","callback":1,"error":2,"key":")" + key + R"(","payload":)" + std::string(128, '[') +
             std::string(128, ']') + "}",
         "Invalid command bridge call: nested too deeply"},
        {R"({"cmd":"hello","callback":1,"error":2,"key":")" + key + R"(","payload":)" + std::string(200000, '[') +
             std::string(200000, ']') + "}",
         "Invalid command bridge call: nested too deeply"},
    };
    for (const Case& c : cases) {
        bool accepted = false;
        auto answers = send(c.json, "vireo://localhost/", &accepted);
        EXPECT_TRUE(accepted) << c.json;
        ASSERT_EQ(answers.size(), 1u) << c.json;
        EXPECT_FALSE(answers[0].ok) << c.json;
        EXPECT_EQ(answers[0].value, c.error) << c.json;
    }
    // A lone surrogate in the arguments reaches the command as U+FFFD.
    auto answers = send(R"({"cmd":"echo_name","callback":1,"error":2,"key":")" + key +
                        R"(","payload":{"name":"a\uD800"}})");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].value, "a\xEF\xBF\xBD");
    // One level less than the limit in the arguments (the message object is
    // the first level) is read as usual.
    answers = send(R"({"cmd":"echo_name","callback":1,"error":2,"key":")" + key + R"(","payload":{"name":"b","d":)" +
                   std::string(126, '[') + std::string(126, ']') + "}}");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].value, "b");
    // Just the two echo_name calls; none of the unreadable messages ran a command.
    EXPECT_EQ(app_calls_, 2);
}

// Names without the plugin prefix go to the application handler whatever page they come from.
// Plugin commands meet the gate first, so an unknown group is reported as not allowed, and only a
// permitted command that its group declines is reported as not found. That last message names the
// bare command, "missing", without its group.
TEST_F(BridgeDispatch, RoutesToTableGroupOrRefusal) {
    struct Case {
        std::string cmd;
        std::string url;
        bool ok;
        Json value;
    };
    const std::string local = "vireo://localhost/index.html";
    const std::string remote = "https://app.example.com/";
    const Case cases[] = {
        {"hello", local, true, "hi"},
        {"hello", remote, true, "hi"},  // application commands are not gated
        {"nothing", remote, false, "Command nothing not found"},
        {"plugin:echo|now", local, true, Json{{"command", "now"}, {"origin", true}}},
        {"plugin:echo|now", remote, false, "Command plugin:echo|now not allowed by ACL"},
        {"plugin:echo|missing", local, false, "Command missing not found"},
        {"plugin:echo|unlisted", local, false, "Command plugin:echo|unlisted not allowed by ACL"},
        {"plugin:nogroup|x", local, false, "Command plugin:nogroup|x not allowed by ACL"},
    };
    // Every route gives exactly one answer, refusals included.
    for (const Case& c : cases) {
        auto answers = send(message(c.cmd, Json::object()), c.url);
        ASSERT_EQ(answers.size(), 1u) << c.cmd << " from " << c.url;
        EXPECT_EQ(answers[0].ok, c.ok) << c.cmd << " from " << c.url;
        EXPECT_EQ(answers[0].value, c.value) << c.cmd << " from " << c.url;
    }
}

// Keeps the sink itself instead of using send(), since the answer may arrive after handle has
// returned.
TEST_F(BridgeDispatch, AsyncCommandsAnswerFromTheWorkerPool) {
    auto sink = std::make_shared<RecordingSink>();
    ASSERT_TRUE(bridge_.handle(message("plugin:echo|later", {}), std::nullopt,
                               CallSite{"main", "main", "vireo://localhost/", "vireo://localhost"}, sink));
    // The pool answers on its own thread; wait for it, bounded.
    for (int i = 0; i < 500 && sink->answers.empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(sink->answers.size(), 1u);
    // The origin still reads as local on the worker, so the call's details travel with it to the
    // other thread.
    EXPECT_EQ(sink->answers[0].value, (Json{{"command", "later"}, {"origin", true}}));
}

TEST(Reply, AnswersExactlyOnce) {
    auto sink = std::make_shared<RecordingSink>();
    {
        Reply reply(sink);
        // Moving hands over the duty to answer. The emptied source must stay silent when it is
        // destroyed, or the sink would record a second answer.
        Reply moved = std::move(reply);
        std::move(moved).resolve(1);
        // A second answer on the consumed channel is a caught programming error.
        ::testing::internal::CaptureStderr();
        // Standard error is captured around this so that the message of the expected failure stays
        // out of the test output.
        EXPECT_THROW(std::move(moved).resolve(2), FatalError);
        ::testing::internal::GetCapturedStderr();
    }
    // Checked after the scope has closed, so it also shows that destroying a used reply adds
    // nothing.
    ASSERT_EQ(sink->answers.size(), 1u);
    EXPECT_EQ(sink->answers[0].value, 1);

    // A reply destroyed without an answer sends a failure by itself, so a command that forgets to
    // answer still settles its call.
    auto dropped = std::make_shared<RecordingSink>();
    { Reply reply(dropped); }
    ASSERT_EQ(dropped->answers.size(), 1u);
    EXPECT_FALSE(dropped->answers[0].ok);
}

}  // namespace
}  // namespace vireo
