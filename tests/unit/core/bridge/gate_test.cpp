#include "core/bridge/gate.hpp"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace vireo {
namespace {

const Origin kLocal{Origin::Kind::Local, "http://vireo.localhost/"};
Origin remote(std::string url) { return {Origin::Kind::Remote, std::move(url)}; }

ResolvedEntry local_entry(std::vector<std::string> windows, std::vector<std::string> webviews = {}) {
    return {std::nullopt, std::move(windows), std::move(webviews), {true, {}}};
}
ResolvedEntry remote_entry(std::string pattern, std::vector<std::string> windows) {
    return {std::nullopt, std::move(windows), {}, {false, std::move(pattern)}};
}

PermissionTable fixture() {
    PermissionTable t;
    t.allowed["plugin:x|local_main"] = {local_entry({"main"})};
    t.allowed["plugin:x|both"] = {local_entry({"main"}), remote_entry("https://*.example.com/*", {"main"})};
    t.allowed["plugin:x|views"] = {local_entry({"main"}, {"side-*"})};
    t.allowed["plugin:x|glob_windows"] = {local_entry({"win-*"})};
    t.allowed["plugin:x|denied_too"] = {local_entry({"*"})};
    t.denied["plugin:x|denied_too"] = {local_entry({"*"})};
    t.denied["plugin:x|only_denied"] = {local_entry({"*"})};
    t.global_scopes["x"] = Scope{{"{\"url\":\"https://*\"}"}, {}};
    return t;
}

struct AccessCase {
    const char* what;
    const char* command;
    const char* window;
    const char* webview;
    Origin origin;
    size_t entries;  // 0: nothing
};

TEST(ResolveAccess, Table) {
    const PermissionTable table = fixture();
    const AccessCase cases[] = {
        {"local page in main", "plugin:x|local_main", "main", "main", kLocal, 1},
        {"window label is case-sensitive", "plugin:x|local_main", "Main", "Main", kLocal, 0},
        {"other window", "plugin:x|local_main", "other", "other", kLocal, 0},
        {"remote page, local-only entry", "plugin:x|local_main", "main", "main", remote("https://app.example.com/"), 0},
        {"remote page matching the URL pattern", "plugin:x|both", "main", "main", remote("https://app.example.com/x"),
         1},
        {"remote page not matching the URL pattern", "plugin:x|both", "main", "main", remote("https://evil.com/"), 0},
        {"local page does not match a remote entry", "plugin:x|both", "main", "main", kLocal, 1},
        {"view pattern admits any window", "plugin:x|views", "other", "side-1", kLocal, 1},
        {"window pattern admits when no view pattern matches", "plugin:x|views", "main", "content", kLocal, 1},
        {"neither pattern matches", "plugin:x|views", "other", "content", kLocal, 0},
        {"glob over window labels", "plugin:x|glob_windows", "win-2", "v", kLocal, 1},
        {"glob over window labels, no match", "plugin:x|glob_windows", "main", "v", kLocal, 0},
        {"denied beats allowed", "plugin:x|denied_too", "main", "main", kLocal, 0},
        {"denied only", "plugin:x|only_denied", "main", "main", kLocal, 0},
        {"no entry", "plugin:x|missing", "main", "main", kLocal, 0},
    };
    for (const auto& c : cases) {
        const auto result = resolve_access(table, c.command, c.window, c.webview, c.origin);
        if (c.entries == 0) {
            EXPECT_FALSE(result) << c.what;
        } else {
            ASSERT_TRUE(result) << c.what;
            EXPECT_EQ(result->size(), c.entries) << c.what;
        }
    }
}

TEST(ResolveAccess, KeepsMatchingEntriesInTableOrder) {
    PermissionTable table;
    const ResolvedEntry first{7u, {"main"}, {}, {true, {}}};
    const ResolvedEntry skipped = local_entry({"other"});
    const ResolvedEntry second{std::nullopt, {"m*"}, {}, {true, {}}};
    table.allowed["plugin:x|c"] = {first, skipped, second};
    const auto result = resolve_access(table, "plugin:x|c", "main", "main", kLocal);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, (std::vector<ResolvedEntry>{first, second}));
}

TEST(SplitPluginCommand, SplitsAtFirstBar) {
    struct Case {
        const char* name;
        bool plugin;
        const char* group;
        const char* command;
    };
    for (const auto& c :
         {Case{"plugin:opener|open_url", true, "opener", "open_url"}, Case{"plugin:opener", true, "opener", ""},
          Case{"plugin:a|b|c", true, "a", "b|c"}, Case{"plugin:|x", true, "", "x"}, Case{"greet", false, "", ""},
          Case{"Plugin:a|b", false, "", ""}}) {
        const auto split = split_plugin_command(c.name);
        ASSERT_EQ(split.has_value(), c.plugin) << c.name;
        if (!split) continue;
        EXPECT_EQ(split->group, c.group) << c.name;
        EXPECT_EQ(split->command, c.command) << c.name;
    }
}

TEST(PermissionGate, PassesWithEntriesAndTheSplitName) {
    const PermissionGate gate(fixture());
    const auto pass = gate.check("plugin:x|local_main", "main", "main", kLocal);
    ASSERT_TRUE(pass) << pass.error();
    EXPECT_EQ(pass->entries, (std::vector<ResolvedEntry>{local_entry({"main"})}));
    ASSERT_TRUE(pass->plugin);
    EXPECT_EQ(pass->plugin->group, "x");
    EXPECT_EQ(pass->plugin->command, "local_main");
}

TEST(PermissionGate, RefusesUnknownAndUnmatchedPluginCommands) {
    const PermissionGate gate(fixture());
    struct Case {
        const char* command;
        const char* window;
        Origin origin;
    };
    for (const auto& c : {Case{"plugin:app|no_such_command", "main", kLocal},
                          Case{"plugin:x|local_main", "main", remote("https://app.example.com/")},
                          Case{"plugin:x|local_main", "other", kLocal}, Case{"plugin:x|denied_too", "main", kLocal},
                          Case{"plugin:nogroup", "main", kLocal}}) {
        const auto result = gate.check(c.command, c.window, c.window, c.origin);
        ASSERT_FALSE(result) << c.command;
        EXPECT_EQ(result.error(), std::string("Command ") + c.command + " not allowed by ACL");
    }
}

TEST(PermissionGate, ChannelFetchIsNeverRefused) {
    const PermissionGate gate(PermissionTable{});
    for (const Origin& origin : {kLocal, remote("https://evil.com/")}) {
        const auto pass = gate.check("plugin:__VIREO_CHANNEL__|fetch", "any", "any", origin);
        ASSERT_TRUE(pass) << origin.url;
        EXPECT_TRUE(pass->entries.empty());
        ASSERT_TRUE(pass->plugin);
        EXPECT_EQ(pass->plugin->group, "__VIREO_CHANNEL__");
        EXPECT_EQ(pass->plugin->command, "fetch");
    }
    // Only that exact name: a neighbour is gated as usual.
    EXPECT_FALSE(gate.check("plugin:__VIREO_CHANNEL__|fetch2", "any", "any", kLocal));
}

TEST(PermissionGate, BareNamesAreGatedOnlyWithAnAppManifest) {
    PermissionTable table;
    EXPECT_TRUE(PermissionGate(table).check("greet", "other", "other", remote("https://evil.com/")));

    table.app_manifest = true;
    table.allowed["greet"] = {local_entry({"main"})};
    const PermissionGate gate(std::move(table));
    const auto pass = gate.check("greet", "main", "main", kLocal);
    ASSERT_TRUE(pass);
    EXPECT_FALSE(pass->plugin);
    EXPECT_EQ(pass->entries.size(), 1u);
    const auto refused = gate.check("greet", "main", "main", remote("https://evil.com/"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Command greet not allowed by ACL");
    EXPECT_FALSE(gate.check("other_command", "main", "main", kLocal));
}

TEST(PermissionGate, ChecksAnInvokeByItsCallerFields) {
    const PermissionGate gate(fixture());
    Invoke call;
    call.command = "plugin:x|views";
    call.window = "other";
    call.webview = "side-9";
    call.origin = kLocal;
    EXPECT_TRUE(gate.check(call));
    call.webview = "content";
    EXPECT_FALSE(gate.check(call));
}

TEST(PermissionGate, ScopeLookups) {
    PermissionTable table = fixture();
    table.command_scopes[7] = Scope{{"\"a\""}, {"\"b\""}};
    const PermissionGate gate(std::move(table));
    ASSERT_TRUE(gate.global_scope("x"));
    EXPECT_EQ(gate.global_scope("x")->allow, std::vector<std::string>{"{\"url\":\"https://*\"}"});
    EXPECT_FALSE(gate.global_scope("opener"));
    const std::vector<ResolvedEntry> entries = {ResolvedEntry{7u, {"main"}, {}, {}}, local_entry({"main"}),
                                                ResolvedEntry{99u, {"main"}, {}, {}}};
    EXPECT_EQ(gate.command_scopes(entries), (std::vector<Scope>{Scope{{"\"a\""}, {"\"b\""}}}));
}

// Calls arrive from the main thread and the worker pool at once; every one
// must get the same answer.
TEST(PermissionGate, ConcurrentChecksAgree) {
    const PermissionGate gate(fixture());
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                if (!gate.check("plugin:x|local_main", "main", "main", kLocal)) ++wrong;
                if (gate.check("plugin:x|local_main", "other", "main", kLocal)) ++wrong;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace vireo
