/*
 * Tests the opener plugin at two levels, with a fake in place of the system opener that records
 * each request. The first fixture calls the plugin directly with a scope of its choice and checks
 * the reply and what reached the fake. The second sends JSON messages through the bridge, where
 * the permission gate picks the scopes and a worker thread runs the command. In both, the plugin
 * owns the fake and the fixture keeps a raw pointer to inspect it.
 */
#include "opener/opener_plugin.hpp"

#include <future>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/bridge/bridge.hpp"

namespace vireo::opener {
namespace {

// Records what the extension asks the system to do, and fails on request.
class FakeOpener final : public Opener {
public:
    // A program of nullopt stands for the default handler. The defaulted comparison lets tests
    // compare whole lists, so order and number of calls count too.
    struct Opened {
        std::string target;
        std::optional<std::string> program;
        bool operator==(const Opened&) const = default;
    };

    Result<void> open(std::string_view target, std::optional<std::string_view> program) override {
        // The views are copied into strings, as they may not outlive the call. Recording comes
        // before the failure check, so a request that fails is recorded as well.
        opened.push_back({std::string(target), program ? std::optional<std::string>(*program) : std::nullopt});
        if (failure) return fail(*failure);
        return {};
    }
    Result<void> reveal(std::span<const std::string> paths) override {
        revealed.emplace_back(paths.begin(), paths.end());
        if (failure) return fail(*failure);
        return {};
    }

    std::vector<Opened> opened;
    std::vector<std::vector<std::string>> revealed;
    // Once set, it makes open() and reveal() fail until a test resets it.
    std::optional<std::string> failure;
};

// Keeps the last reply and counts them all, so that a missing or a second answer can be told from
// a single one. For a bytes reply only the success is kept, not the content.
struct CapturedReply final : ReplySink {
    void send(bool ok_, std::string json_) override {
        ++count;
        ok = ok_;
        json = std::move(json_);
    }
    void send_bytes(std::vector<uint8_t>) override {
        ++count;
        ok = true;
    }
    int count = 0;
    bool ok = false;
    std::string json;
};

// Paths are written below a root that is absolute on this system.
#ifdef _WIN32
const std::string kRoot = "C:";
#else
const std::string kRoot;
#endif

Scope default_scope() {
    // Four allow entries and an empty deny list. None has an "app" or a "path" key, so under this
    // scope a call naming a program and a call to open_path are both refused.
    return Scope{{R"({"url":"mailto:*"})", R"({"url":"tel:*"})", R"({"url":"http://*"})", R"({"url":"https://*"})"},
                 {}};
}

class OpenerPluginTest : public ::testing::Test {
protected:
    OpenerPluginTest() : context_(Config{}, PackageInfo{}, PermissionTable{}, AssetTable{}, std::nullopt) {
        auto fake = std::make_unique<FakeOpener>();
        // The pointer is taken before the move below hands ownership to the plugin; afterwards
        // fake is null.
        opener_ = fake.get();
        // Replaces the real base directories with a fixed HOME, so that "$HOME" in a path scope
        // resolves the same way on every machine.
        plugin_ = std::make_unique<OpenerPlugin>(Options{}, std::move(fake), [](std::string_view) {
            BaseDirs base;
            base.dirs = {{"HOME", kRoot + "/home/u"}};
            return base;
        });
    }

    // Runs `command` with `args` against `scope`; the reply as the page gets it.
    std::shared_ptr<CapturedReply> call(std::string_view command, Json args, const Scope& scope) {
        auto sink = std::make_shared<CapturedReply>();
        Invoke invoke{"plugin:opener|" + std::string(command), std::move(args), "main", "main", {}, {}, Reply(sink)};
        // The environment only points at the scope, which therefore has to live until handle()
        // returns.
        CommandEnv env{context_, &scope};
        EXPECT_TRUE(plugin_->handle(command, invoke, env));
        // The sink is read as soon as handle() returns: called directly like this, the plugin
        // answers on the same thread, and exactly once.
        EXPECT_EQ(sink->count, 1);
        return sink;
    }

    static void expect_resolved(const CapturedReply& reply) {
        EXPECT_TRUE(reply.ok) << reply.json;
        // A command without a result resolves with JSON null.
        EXPECT_EQ(reply.json, "null");
    }
    static void expect_rejected(const CapturedReply& reply, const std::string& text) {
        EXPECT_FALSE(reply.ok);
        // The error travels as a JSON string, so the expected text is dumped too, which adds the
        // quotes and escapes, for example around a backslash.
        EXPECT_EQ(reply.json, Json(text).dump());
    }

    Context context_;
    // Borrowed from plugin_, so valid only as long as the plugin lives.
    FakeOpener* opener_ = nullptr;
    std::unique_ptr<OpenerPlugin> plugin_;
};

TEST_F(OpenerPluginTest, OpensAdmittedUrlsWithTheirProgram) {
    // "app":true admits whatever program the page names, here even a path with a space.
    const Scope any_program{{R"({"url":"https://*","app":true})"}, {}};
    struct Case {
        Json args;
        Scope scope;
        FakeOpener::Opened expected;
    };
    const Case cases[] = {
        {{{"url", "https://example.com/a b?c#d"}}, default_scope(), {"https://example.com/a b?c#d", std::nullopt}},
        {{{"url", "mailto:x@example.com"}, {"with", nullptr}}, default_scope(), {"mailto:x@example.com", std::nullopt}},
        // "inAppBrowser" passes the scope as itself but opens with the default handler.
        {{{"url", "https://example.com/"}, {"with", "inAppBrowser"}},
         any_program,
         {"https://example.com/", std::nullopt}},
        {{{"url", "https://example.com/"}, {"with", "/usr/bin/my browser"}},
         any_program,
         {"https://example.com/", "/usr/bin/my browser"}},
    };
    for (const Case& c : cases) {
        // The fake is shared by all cases, so earlier requests are dropped before the list is
        // compared.
        opener_->opened.clear();
        auto reply = call("open_url", c.args, c.scope);
        expect_resolved(*reply);
        EXPECT_EQ(opener_->opened, std::vector<FakeOpener::Opened>{c.expected}) << c.args.dump();
    }
}

TEST_F(OpenerPluginTest, RefusesUrlsOutsideTheScope) {
    struct Case {
        Json args;
        const char* text;
    };
    const Case cases[] = {
        {{{"url", "HTTPS://example.com/"}}, "Not allowed to open url HTTPS://example.com/"},
        {{{"url", "file:///etc/passwd"}}, "Not allowed to open url file:///etc/passwd"},
        {{{"url", "https://example.com/"}, {"with", "inAppBrowser"}},
         "Not allowed to open url https://example.com/ with inAppBrowser"},
        {{{"url", "https://example.com/"}, {"with", "firefox"}},
         "Not allowed to open url https://example.com/ with firefox"},
    };
    for (const Case& c : cases) {
        expect_rejected(*call("open_url", c.args, default_scope()), c.text);
    }
    EXPECT_TRUE(opener_->opened.empty());
}

// Arguments are checked for presence and type before anything is opened. A `with` of null counts
// as absent, as an earlier test shows, but any other type than a string, such as true, is an
// error. The command name is part of the message, so each command has to pass its own.
TEST_F(OpenerPluginTest, ArgumentErrorsComeFromTheBridge) {
    struct Case {
        const char* command;
        Json args;
        const char* text;
    };
    const Case cases[] = {
        {"open_url", Json::object(),
         "invalid args `url` for command `open_url`: command open_url missing required key url"},
        {"open_url",
         {{"url", 42}},
         "invalid args `url` for command `open_url`: invalid type: integer `42`, expected a borrowed string"},
        {"open_url",
         {{"url", "https://x/"}, {"with", true}},
         "invalid args `with` for command `open_url`: invalid type: boolean `true`, expected a string"},
        {"open_path",
         {{"with", "gedit"}},
         "invalid args `path` for command `open_path`: command open_path missing required key path"},
        {"reveal_item_in_dir",
         {{"paths", "/tmp"}},
         "invalid args `paths` for command `reveal_item_in_dir`: invalid type: string \"/tmp\", expected a sequence"},
    };
    for (const Case& c : cases) {
        expect_rejected(*call(c.command, c.args, default_scope()), c.text);
    }
    EXPECT_TRUE(opener_->opened.empty());
    EXPECT_TRUE(opener_->revealed.empty());
}

TEST_F(OpenerPluginTest, OpenPathChecksThePathScope) {
    const std::string file = kRoot + "/home/u/a.txt";
    const std::string other = kRoot + "/srv/a.txt";
    expect_rejected(*call("open_path", {{"path", file}}, default_scope()), "Not allowed to open path " + file);
    expect_rejected(*call("open_path", {{"path", file}, {"with", "gedit"}}, default_scope()),
                    "Not allowed to open path " + file + " with gedit");
    EXPECT_TRUE(opener_->opened.empty());

    const Scope home{{R"({"path":"$HOME/*","app":true})"}, {}};
    expect_resolved(*call("open_path", {{"path", file}, {"with", "gedit"}}, home));
    expect_rejected(*call("open_path", {{"path", other}}, home), "Not allowed to open path " + other);
    // Of the four calls so far only the admitted one reached the opener; a refusal happens before
    // the system is asked.
    EXPECT_EQ(opener_->opened, (std::vector<FakeOpener::Opened>{{file, "gedit"}}));

    // The base directories hold no NOWHERE. The call is then rejected with an error naming the
    // variable, rather than with the usual "Not allowed" text alone.
    const Scope broken{{R"({"path":"$NOWHERE/*"})"}, {}};
    auto reply = call("open_path", {{"path", file}}, broken);
    EXPECT_FALSE(reply->ok);
    EXPECT_NE(reply->json.find("$NOWHERE"), std::string::npos) << reply->json;
}

TEST_F(OpenerPluginTest, RevealPassesThePathsAndSystemErrorsReachThePage) {
    // Both calls resolve although the scope has no path entry. An empty list is not filtered out:
    // it reaches the opener as a call of its own, hence the trailing {} in the expected value.
    expect_resolved(*call("reveal_item_in_dir", {{"paths", {"/a/x", "/b/y"}}}, default_scope()));
    expect_resolved(*call("reveal_item_in_dir", {{"paths", Json::array()}}, default_scope()));
    EXPECT_EQ(opener_->revealed, (std::vector<std::vector<std::string>>{{"/a/x", "/b/y"}, {}}));

    // From here on each request fails in the fake. "tel:+1" is in the scope, so it gets as far as
    // the opener, and the system's text comes back unchanged.
    opener_->failure = "No such file or directory (os error 2)";
    expect_rejected(*call("reveal_item_in_dir", {{"paths", {"/nope"}}}, default_scope()),
                    "No such file or directory (os error 2)");
    expect_rejected(*call("open_url", {{"url", "tel:+1"}}, default_scope()), "No such file or directory (os error 2)");
}

TEST_F(OpenerPluginTest, CommandsRunOnTheWorkerPool) {
    EXPECT_EQ(plugin_->name(), "opener");
    for (const char* command : {"open_url", "open_path", "reveal_item_in_dir"}) {
        EXPECT_TRUE(plugin_->is_async(command)) << command;
    }
    // "open" is not a command of this plugin: it is not async, and handle() returns false to show
    // that it did not take the call.
    EXPECT_FALSE(plugin_->is_async("open"));

    Invoke other{"plugin:opener|open", Json::object(), "main", "main", {}, {}, Reply()};
    // A named variable is needed because the environment takes its address.
    const Scope scope = default_scope();
    EXPECT_FALSE(plugin_->handle("open", other, CommandEnv{context_, &scope}));
}

TEST(OpenerPluginScripts, LinkInterceptionIsTopFrameOnlyAndOptional) {
    // The base directory function is left empty, as no command runs in this test.
    OpenerPlugin on(Options{}, std::make_unique<FakeOpener>(), {});
    const auto scripts = on.scripts();
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(scripts[0].source, link_interception_js);
    EXPECT_TRUE(scripts[0].top_frame_only);

    // Default options deliver the script, so interception is on unless it is switched off as here.
    OpenerPlugin off(Options{.intercept_links = false}, std::make_unique<FakeOpener>(), {});
    EXPECT_TRUE(off.scripts().empty());
}

}  // namespace
}  // namespace vireo::opener

namespace vireo::opener {
namespace {

// The scopes a call's permission entries name reach the opener through the
// gate and the bridge: the command's own lists first, then the group's
// global ones, deny winning.
class OpenerThroughTheBridge : public ::testing::Test {
protected:
    static constexpr std::string_view kKey = "0123456789abcdefghij";

    // table() is static and needs no member. groups() does: it fills groups_ and opener_ while
    // bridge_ is being initialized, which works only because both are declared before bridge_.
    OpenerThroughTheBridge()
        : context_(Config{}, PackageInfo{}, PermissionTable{}, AssetTable{}, std::nullopt),
          gate_(table()),
          bridge_(
              std::string(kKey), context_, gate_, groups(), [](Invoke&) { return false; }, pool_) {}

    // open_url is granted by two permissions: one with its own allow list, one
    // with its own deny list; the global scope allows https.
    static PermissionTable table() {
        PermissionTable t;
        // The numbers 1 and 2 tie each entry to its lists in command_scopes below. Both entries
        // name "main", which is also what the call site gives, so both apply and their scopes are
        // combined.
        t.allowed["plugin:opener|open_url"] = {ResolvedEntry{1, {"main"}, {}, OriginRule{true, ""}},
                                               ResolvedEntry{2, {"main"}, {}, OriginRule{true, ""}}};
        t.command_scopes[1] = Scope{{R"({"url":"file:///*"})"}, {}};
        t.command_scopes[2] = Scope{{}, {R"({"url":"https://blocked.example/*"})"}};
        // Keyed by the group name, the part between "plugin:" and "|" in the command.
        t.global_scopes["opener"] = Scope{{R"({"url":"https://*"})"}, {}};
        return t;
    }
    std::span<const std::unique_ptr<Plugin>> groups() {
        auto fake = std::make_unique<FakeOpener>();
        opener_ = fake.get();
        groups_.push_back(
            std::make_unique<OpenerPlugin>(Options{}, std::move(fake), [](std::string_view) { return BaseDirs{}; }));
        // The span looks into groups_, so the vector must not grow while the span is in use.
        return groups_;
    }

    // The answer to open_url(url), waited for (the command runs on the pool).
    std::pair<bool, Json> open_url(const std::string& url) {
        // Passes the reply from the worker thread to the waiting test. A promise can be set only
        // once, so a second reply would throw.
        struct Waiting final : ReplySink {
            void send(bool ok, std::string json) override { answer.set_value({ok, Json::parse(json)}); }
            void send_bytes(std::vector<uint8_t> bytes) override {
                answer.set_value({true, Json::binary(std::move(bytes))});
            }
            std::promise<std::pair<bool, Json>> answer;
        };
        auto sink = std::make_shared<Waiting>();
        // The future has to be fetched before the sink is moved into the bridge below.
        auto answer = sink->answer.get_future();
        const Json message{{"cmd", "plugin:opener|open_url"},
                           {"callback", 1},
                           {"error", 2},
                           {"key", kKey},
                           {"payload", {{"url", url}}}};
        EXPECT_TRUE(bridge_.handle(message.dump(), std::nullopt,
                                   CallSite{"main", "main", "vireo://localhost/", "vireo://localhost"},
                                   std::move(sink)));
        // The time limit turns a lost reply into a failed check instead of a test that hangs.
        if (answer.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return {false, "no answer"};
        return answer.get();
    }

    Context context_;
    PermissionGate gate_;
    WorkerPool pool_{1};
    std::vector<std::unique_ptr<Plugin>> groups_;
    FakeOpener* opener_ = nullptr;
    // Declared last, so the context, gate, pool and groups it is built from already exist, and it
    // is destroyed before them.
    Bridge bridge_;
};

TEST_F(OpenerThroughTheBridge, CommandScopesComeBeforeTheGlobalOnesAndDenyWins) {
    struct Case {
        std::string url;
        bool opened;
    };
    const Case cases[] = {
        {"file:///home/u/report.pdf", true},      // the command's own allow
        {"https://example.com/", true},           // the global allow
        {"https://blocked.example/page", false},  // the command's own deny beats the global allow
        {"mailto:x@example.com", false},          // in no allow list
    };
    for (const Case& c : cases) {
        auto [ok, value] = open_url(c.url);
        if (c.opened) {
            EXPECT_TRUE(ok) << c.url << ": " << value;
            EXPECT_EQ(value, nullptr) << c.url;
        } else {
            EXPECT_FALSE(ok) << c.url;
            EXPECT_EQ(value, "Not allowed to open url " + c.url);
        }
    }
    std::vector<FakeOpener::Opened> expected{{"file:///home/u/report.pdf", std::nullopt},
                                             {"https://example.com/", std::nullopt}};
    // Each answer was waited for, and the fake records before it replies, so the list is complete
    // here and can be read without a lock. The two refused addresses never reached it.
    EXPECT_EQ(opener_->opened, expected);
}

}  // namespace
}  // namespace vireo::opener
