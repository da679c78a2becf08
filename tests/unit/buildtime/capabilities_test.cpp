/*
 * Tests the two steps that turn JSON into a permission table: read_catalogue builds the groups and
 * their permissions, and resolve expands capability files against them. Three small groups serve
 * as the shared input, rebuilt for each use so that no test changes another's data. The successful
 * cases compare the resulting tables, and the failing ones check that the error starts with the
 * name of the offending file and mentions the cause.
 */
#include "buildtime/capabilities.hpp"

#include <gtest/gtest.h>

namespace vireo {
namespace {

// Has no commands of its own and refers to groups that are read after it, so references can only
// be checked once all the groups are known.
const JsonSource kCore{"core.json", R"({"identifier": "core", "default": ["core:win:default", "ext:default"]})"};
const JsonSource kWin{"win.json", R"({
    "identifier": "core:win",
    "commands": ["inner_size", "close", "set_title"],
    "default": ["allow-inner-size", "allow-set-title"]})"};
// Covers both kinds of handwritten permission: one with only a scope, which applies to the whole
// group, and one that ties a scope to a command.
const JsonSource kExt{"ext.json", R"({
    "identifier": "ext",
    "commands": ["open_url", "open_path"],
    "permissions": [
        {"identifier": "allow-default-urls", "scope": {"allow": [{"url": "https://*"}], "deny": ["x"]}},
        {"identifier": "allow-scoped-path", "commands": {"allow": ["open_path"]}, "scope": {"allow": ["/tmp/*"]}}
    ],
    "default": ["allow-open-url", "allow-default-urls"]})"};

Catalogue catalogue() {
    const JsonSource groups[] = {kCore, kWin, kExt};
    auto result = read_catalogue(groups);
    EXPECT_TRUE(result) << result.error();
    // After a failed read an empty catalogue is returned, so the value of a failed result is never
    // taken and the test goes on to fail on its own checks.
    return result ? std::move(result).value() : Catalogue{};
}

// Resolves a single capability under the fixed name cap.json, which the error tests expect at the
// start of each message.
Result<PermissionTable> resolve_one(std::string text) {
    const JsonSource caps[] = {{"cap.json", std::move(text)}};
    return resolve(catalogue(), caps);
}

// An entry without scope id, webview or remote pattern, open to local pages in the window main.
const ResolvedEntry kMainLocal{std::nullopt, {"main"}, {}, {true, {}}};

TEST(PermissionIds, WriteUnderscoresAsDashes) {
    EXPECT_EQ(allow_permission_id("reveal_item_in_dir"), "allow-reveal-item-in-dir");
    EXPECT_EQ(deny_permission_id("close"), "deny-close");
    EXPECT_EQ(bridge_group("core:window"), "window");
    EXPECT_EQ(bridge_group("opener"), "opener");
}

TEST(ReadCatalogue, GeneratesAllowAndDenyPerCommand) {
    const Catalogue cat = catalogue();
    ASSERT_EQ(cat.size(), 3u);
    const Manifest& win = cat.at("core:win");
    // Three commands give six permissions, an allow and a deny for each.
    EXPECT_EQ(win.permissions.size(), 6u);
    const Permission& allow = win.permissions.at("allow-set-title");
    EXPECT_EQ(allow.identifier, "allow-set-title");
    EXPECT_EQ(allow.allow_commands, std::vector<std::string>{"set_title"});
    EXPECT_TRUE(allow.deny_commands.empty());
    const Permission& deny = win.permissions.at("deny-set-title");
    EXPECT_TRUE(deny.allow_commands.empty());
    EXPECT_EQ(deny.deny_commands, std::vector<std::string>{"set_title"});

    const Permission& urls = cat.at("ext").permissions.at("allow-default-urls");
    EXPECT_TRUE(urls.allow_commands.empty());
    // Scope values are kept as compact JSON text. The space after the colon in the source is gone,
    // and the plain string x keeps its quotes in the next check.
    EXPECT_EQ(urls.scope.allow, std::vector<std::string>{R"({"url":"https://*"})"});
    EXPECT_EQ(urls.scope.deny, std::vector<std::string>{R"("x")"});
    EXPECT_EQ(cat.at("core").default_set, (std::vector<std::string>{"core:win:default", "ext:default"}));
}

TEST(Resolve, DefaultSetsExpandAcrossGroups) {
    // One permission unfolds in two steps: core:default leads to the sets of core:win and ext, and
    // these lead to three allow permissions and one scope. The command close is in no default set,
    // so it must not appear.
    auto table = resolve_one(R"({"identifier": "default", "windows": ["main"], "permissions": ["core:default"]})");
    ASSERT_TRUE(table) << table.error();
    EXPECT_FALSE(table->app_manifest);
    CommandTable expected;
    for (const char* command : {"plugin:win|inner_size", "plugin:win|set_title", "plugin:ext|open_url"}) {
        expected[command] = {kMainLocal};
    }
    EXPECT_EQ(table->allowed, expected);
    EXPECT_TRUE(table->denied.empty());
    EXPECT_TRUE(table->command_scopes.empty());
    // The scope of allow-default-urls belongs to no command, so it is filed under its group and
    // not in command_scopes.
    ASSERT_EQ(table->global_scopes.size(), 1u);
    EXPECT_EQ(table->global_scopes.at("ext").allow, std::vector<std::string>{R"({"url":"https://*"})"});
}

TEST(Resolve, DenyRemoteAndScopedPermissions) {
    auto table = resolve_one(R"({
        "identifier": "mixed", "windows": ["w-*"], "webviews": ["v"],
        "permissions": ["core:win:deny-close", "ext:allow-scoped-path", "ext:allow-scoped-path"],
        "local": false, "remote": {"urls": ["https://a.example/*", "https://b.example/*"]}})");
    ASSERT_TRUE(table) << table.error();
    // Asserted first, because at() throws on a missing key.
    ASSERT_EQ(table->denied.count("plugin:win|close"), 1u);
    EXPECT_EQ(table->denied.at("plugin:win|close").size(), 2u);  // one per remote pattern

    // Listed twice, granted once: one scope, one entry per remote pattern.
    ASSERT_EQ(table->command_scopes.size(), 1u);
    // The id is read from the table and not fixed by the test. What matters is that the entries
    // below carry the same id, since that is how a command finds its scope.
    const auto& [scope_id, scope] = *table->command_scopes.begin();
    EXPECT_EQ(scope.allow, std::vector<std::string>{R"("/tmp/*")"});
    // Local access is off, so each entry pairs one remote pattern with a false local flag. The
    // window and webview patterns are repeated in both.
    const std::vector<ResolvedEntry> expected = {
        {scope_id, {"w-*"}, {"v"}, {false, "https://a.example/*"}},
        {scope_id, {"w-*"}, {"v"}, {false, "https://b.example/*"}},
    };
    EXPECT_EQ(table->allowed.at("plugin:ext|open_path"), expected);
}

// Entries for the same command are neither merged nor replaced. They stay separate and follow the
// order of the capability files, so the windows main and tools each keep their own grant.
TEST(Resolve, EachCapabilityAddsItsOwnEntry) {
    const JsonSource caps[] = {
        {"a.json", R"({"identifier": "a", "windows": ["main"], "permissions": ["core:win:allow-close"]})"},
        {"b.json", R"({"identifier": "b", "windows": ["tools"], "permissions": ["core:win:allow-close"]})"},
    };
    auto table = resolve(catalogue(), caps);
    ASSERT_TRUE(table) << table.error();
    const auto& entries = table->allowed.at("plugin:win|close");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].windows, std::vector<std::string>{"main"});
    EXPECT_EQ(entries[1].windows, std::vector<std::string>{"tools"});
}

// Used for both kinds of input: in the catalogue test the capability field holds the text of a
// group.
struct ErrorCase {
    const char* capability;
    const char* message;  // expected part of the error
};

TEST(Resolve, RejectsBadCapabilitiesNamingTheFile) {
    // Each row is meant to trip over one rule, so the expected message shows which check caught
    // it. Only a part of the message is compared, which leaves the rest of the wording free to
    // change.
    const ErrorCase cases[] = {
        {R"({"identifier": "x", "windows": ["main"], )", "invalid JSON"},
        {R"(["core:default"])", "expected a JSON object"},
        {R"({"windows": ["main"], "permissions": ["core:default"]})", "non-empty string \"identifier\""},
        {R"({"identifier": "x", "windows": "main", "permissions": ["core:default"]})", "must be an array"},
        {R"({"identifier": "x", "windows": [1], "permissions": ["core:default"]})", "only strings"},
        {R"({"identifier": "x", "window": ["main"], "permissions": ["core:default"]})", "unknown key \"window\""},
        {R"({"identifier": "x", "permissions": ["core:default"]})", "names no window or webview"},
        {R"({"identifier": "x", "windows": ["main"], "permissions": []})", "grants no permission"},
        {R"({"identifier": "x", "windows": ["main"], "permissions": ["core:win:allow-fly"]})",
         "unknown permission \"core:win:allow-fly\""},
        {R"({"identifier": "x", "windows": ["main"], "permissions": ["nope:default"]})",
         "unknown permission group \"nope\""},
        {R"({"identifier": "x", "windows": ["main"], "permissions": ["default"]})", "names no group"},
        {R"({"identifier": "x", "windows": ["[main"], "permissions": ["core:default"]})", "unterminated '['"},
        {R"({"identifier": "x", "windows": ["main"], "permissions": ["core:default"], "local": "yes"})",
         "\"local\" must be true or false"},
        {R"({"identifier": "x", "windows": ["main"], "permissions": ["core:default"], "local": false})",
         "neither local nor remote"},
        {R"({"identifier": "x", "windows": ["main"], "permissions": ["core:default"], "remote": {"urls": []}})",
         "at least one URL pattern"},
    };
    for (const auto& c : cases) {
        const auto result = resolve_one(c.capability);
        ASSERT_FALSE(result) << c.capability;
        // Calling rfind with position 0 can only match at the start, so this tests for a prefix.
        EXPECT_EQ(result.error().rfind("cap.json: ", 0), 0u) << result.error();
        EXPECT_NE(result.error().find(c.message), std::string::npos) << result.error();
    }

    // A repeated identifier takes two files to show, so it cannot be a row in the table above.
    // Each file is valid alone, and the error names the second.
    const JsonSource twice[] = {
        {"a.json", R"({"identifier": "same", "windows": ["main"], "permissions": ["core:default"]})"},
        {"b.json", R"({"identifier": "same", "windows": ["main"], "permissions": ["core:default"]})"},
    };
    const auto result = resolve(catalogue(), twice);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "b.json: capability identifier \"same\" is used twice");
}

TEST(ReadCatalogue, RejectsBadGroupsNamingTheFile) {
    // Several rows refer to core:win or clash with it, so they only give the expected error when
    // the valid groups are read as well.
    const ErrorCase cases[] = {
        {R"({"identifier": "g", "commands": ["a"], "default": ["allow-b"]})", "unknown permission \"allow-b\""},
        {R"({"identifier": "g", "commands": ["a"], "default": ["default"]})", "unknown permission \"default\""},
        {R"({"identifier": "g", "default": ["nope:default"]})", "unknown group \"nope\""},
        {R"({"identifier": "g", "default": ["core:win:allow-fly"]})", "unknown permission \"core:win:allow-fly\""},
        {R"({"identifier": "g", "commands": ["a", "a"]})", "listed twice"},
        {R"({"identifier": "g", "commands": ["Open-URL"]})", "not lower-case"},
        {R"({"identifier": "g", "commands": ["a"], "permissions": [{"identifier": "allow-a"}]})", "defined twice"},
        {R"({"identifier": "g", "commands": ["a"],
             "permissions": [{"identifier": "p", "commands": {"allow": ["b"]}}]})",
         "unknown command \"b\""},
        {R"({"identifier": "g", "permissions": [{"identifier": "p", "scope": {"allow": [], "other": []}}]})",
         "unknown key \"other\""},
        {R"({"identifier": "core:win"})", "already defined by win.json"},
        {R"({"identifier": "g", "commands": ["a"], "defaults": []})", "unknown key \"defaults\""},
    };
    for (const auto& c : cases) {
        // The faulty group comes last, after three valid ones. The error must still name bad.json,
        // even for a group already defined by win.json.
        const JsonSource groups[] = {kCore, kWin, kExt, {"bad.json", c.capability}};
        const auto result = read_catalogue(groups);
        ASSERT_FALSE(result) << c.capability;
        EXPECT_EQ(result.error().rfind("bad.json: ", 0), 0u) << result.error();
        EXPECT_NE(result.error().find(c.message), std::string::npos) << result.error();
    }
}

}  // namespace
}  // namespace vireo
