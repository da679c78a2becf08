// The compiled permission table and catalogue of morvela, and how the gate
// treats every granted command.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "buildtime/capabilities.hpp"
#include "core/bridge/gate.hpp"
#include "core/bridge/origin.hpp"
#include "generated.hpp"

namespace {

using vireo::Catalogue;
using vireo::PermissionTable;

// Turns command names into permission ids through the same function that the catalogue checks use,
// keeping the argument order. The order matters because the results are compared with default sets
// as vectors. For example, open_url corresponds to allow-open-url, with a hyphen where the command
// has an underscore.
std::vector<std::string> allow_ids(std::initializer_list<const char*> commands) {
    std::vector<std::string> ids;
    for (const char* c : commands) ids.push_back(vireo::allow_permission_id(c));
    return ids;
}

// The commands granted to the packaged page, by group as pages call them.
const std::map<std::string, std::vector<std::string>> kGranted = {
    {"app", {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "version", "vireo_version"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"menu",
     {"append",
      "create_default",
      "get",
      "insert",
      "is_checked",
      "is_enabled",
      "items",
      "new",
      "popup",
      "prepend",
      "remove",
      "remove_at",
      "set_accelerator",
      "set_as_app_menu",
      "set_as_help_menu_for_nsapp",
      "set_as_window_menu",
      "set_as_windows_menu_for_nsapp",
      "set_checked",
      "set_enabled",
      "set_icon",
      "set_text",
      "text"}},
    {"opener", {"open_url", "reveal_item_in_dir"}},
    {"path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"}},
    {"resources", {"close"}},
    {"tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu", "set_show_menu_on_left_click",
      "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
    {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    {"window",
     {"available_monitors",
      "current_monitor",
      "cursor_position",
      "get_all_windows",
      "inner_position",
      "inner_size",
      "internal_toggle_maximize",
      "is_always_on_top",
      "is_closable",
      "is_decorated",
      "is_enabled",
      "is_focused",
      "is_fullscreen",
      "is_maximizable",
      "is_maximized",
      "is_minimizable",
      "is_minimized",
      "is_resizable",
      "is_visible",
      "monitor_from_point",
      "outer_position",
      "outer_size",
      "primary_monitor",
      "scale_factor",
      "theme",
      "title"}},
};

// Joins each group and command into the full name that the gate and the table use, such as
// plugin:app|bundle_type for the first entry. Groups come out in map order and commands in the
// order written in kGranted, so callers that need bytewise order over the whole list sort a copy.
std::vector<std::string> granted_names() {
    std::vector<std::string> names;
    for (const auto& [group, commands] : kGranted) {
        for (const auto& command : commands) names.push_back("plugin:" + group + "|" + command);
    }
    return names;
}

// Each entry is the text of a JSON object, not a bare URL pattern. The list is compared as a
// vector, both with the catalogue's allow-default-urls scope and with the table's global scope, so
// spelling and order both count.
const std::vector<std::string> kOpenerUrls = {R"({"url":"mailto:*"})", R"({"url":"tel:*"})", R"({"url":"http://*"})",
                                              R"({"url":"https://*"})"};

// Command names of a group, taken from its allow- permissions that allow
// exactly one command.
std::set<std::string> commands_of(const vireo::Manifest& manifest) {
    std::set<std::string> commands;
    for (const auto& [id, p] : manifest.permissions) {
        // The size test has to come first, since it guards the access to element 0:
        // allow-default-urls has no commands at all. Comparing the id with the one derived from
        // the command then leaves out a permission that allows one command under some other name.
        if (p.allow_commands.size() == 1 && id == vireo::allow_permission_id(p.allow_commands[0])) {
            commands.insert(p.allow_commands[0]);
        }
    }
    return commands;
}

TEST(Catalogue, GroupsAndCommandCounts) {
    const Catalogue catalogue = morvela::generated::catalogue();
    // These are all the commands a group defines, not the granted ones: core:window has 76 while
    // kGranted lists 26 of them, and core:app has 14 against 7. The entry core has 0 because its
    // default set names the sets of other groups.
    const std::map<std::string, size_t> expected = {
        {"core", 0},          {"core:app", 14},    {"core:event", 4},     {"core:image", 5},
        {"core:menu", 22},    {"core:path", 8},    {"core:resources", 1}, {"core:tray", 11},
        {"core:webview", 18}, {"core:window", 76}, {"opener", 3},
    };
    std::map<std::string, size_t> actual;
    for (const auto& [group, manifest] : catalogue) actual[group] = commands_of(manifest).size();
    // Comparing whole maps also catches a group that was added or dropped, not just a wrong count.
    // A new command in a group needs its number raised here.
    EXPECT_EQ(actual, expected);
}

TEST(Catalogue, EveryCommandHasExactlyAnAllowAndADenyPermission) {
    const Catalogue catalogue = morvela::generated::catalogue();
    for (const auto& [group, manifest] : catalogue) {
        const std::set<std::string> commands = commands_of(manifest);
        // Counts the permissions explained by the allow and deny pairs, two for each command.
        // Comparing it with the size of the manifest afterwards exposes a permission that belongs
        // to no pair.
        size_t rule_permissions = 0;
        for (const std::string& command : commands) {
            // This lookup cannot miss, because commands_of collected the command from exactly this
            // id. The deny side has no such guarantee, so it alone is asserted before it is
            // dereferenced.
            const auto allow = manifest.permissions.find(vireo::allow_permission_id(command));
            const auto deny = manifest.permissions.find(vireo::deny_permission_id(command));
            ASSERT_NE(deny, manifest.permissions.end()) << group << " " << command;
            EXPECT_EQ(allow->second.identifier, allow->first);
            EXPECT_TRUE(allow->second.deny_commands.empty()) << allow->first;
            EXPECT_EQ(deny->second.identifier, deny->first);
            EXPECT_TRUE(deny->second.allow_commands.empty()) << deny->first;
            EXPECT_EQ(deny->second.deny_commands, std::vector<std::string>{command});
            // An empty scope on both sides means that the pair decides on the command alone; URL
            // patterns live in a separate permission.
            EXPECT_EQ(allow->second.scope, vireo::Scope{});
            EXPECT_EQ(deny->second.scope, vireo::Scope{});
            rule_permissions += 2;
        }
        // The one permission outside the rule is opener's allow-default-urls.
        const size_t extra = group == "opener" ? 1 : 0;
        // For opener this means 3 commands times 2, plus 1, so 7 permissions; for core:resources
        // it is 2. For core, which has no commands, the manifest must hold no permissions.
        EXPECT_EQ(manifest.permissions.size(), rule_permissions + extra) << group;
    }
    // The extra permission carries a scope and no commands, so granting it adds nothing callable.
    // It merely supplies the URL patterns that end up in the table's global scope for opener.
    const auto& urls = catalogue.at("opener").permissions.at("allow-default-urls");
    EXPECT_TRUE(urls.allow_commands.empty());
    EXPECT_TRUE(urls.deny_commands.empty());
    EXPECT_EQ(urls.scope.allow, kOpenerUrls);
    EXPECT_TRUE(urls.scope.deny.empty());
}

TEST(Catalogue, DefaultSetsInOrder) {
    // The sets are compared as vectors, so order is part of the expectation. It differs from
    // kGranted for some groups: core:app starts with version here, but with bundle_type there.
    const std::map<std::string, std::vector<std::string>> expected = {
        {"core",
         {"core:path:default", "core:event:default", "core:window:default", "core:webview:default", "core:app:default",
          "core:image:default", "core:resources:default", "core:menu:default", "core:tray:default"}},
        {"core:app", allow_ids({"version", "name", "vireo_version", "identifier", "bundle_type", "register_listener",
                                "remove_listener"})},
        {"core:event", allow_ids({"listen", "unlisten", "emit", "emit_to"})},
        {"core:image", allow_ids({"new", "from_bytes", "from_path", "rgba", "size"})},
        {"core:path", allow_ids({"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename",
                                 "is_absolute"})},
        {"core:resources", {"allow-close"}},
        {"core:webview",
         allow_ids({"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"})},
        {"opener", {"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"}},
    };
    const Catalogue catalogue = morvela::generated::catalogue();
    for (const auto& [group, set] : expected) EXPECT_EQ(catalogue.at(group).default_set, set) << group;
    // menu, tray and window grant their granted commands in table order.
    for (const char* group : {"menu", "tray", "window"}) {
        // For these three groups the order of kGranted is itself the expected order, so
        // rearranging their lists there breaks this check. The other groups have their order
        // spelled out above.
        std::vector<std::string> ids;
        for (const auto& c : kGranted.at(group)) ids.push_back(vireo::allow_permission_id(c));
        EXPECT_EQ(catalogue.at(std::string("core:") + group).default_set, ids) << group;
    }
}

TEST(PermissionTable, IsTheUnionOfTheTwoDefaultSets) {
    const PermissionTable table = morvela::generated::permissions();
    // The table must hold grants and nothing else: with no denials and no scopes tied to a
    // command, the entries in allowed and the single global scope describe it completely.
    EXPECT_FALSE(table.app_manifest);
    EXPECT_TRUE(table.denied.empty());
    EXPECT_TRUE(table.command_scopes.empty());

    // Expand core:default and opener:default through the catalogue.
    const Catalogue catalogue = morvela::generated::catalogue();
    // A set, because this half of the test is about which commands are granted; their order is
    // checked separately below through the keys of the table.
    std::set<std::string> from_defaults;
    // Follows a group's default set from permission ids to commands and adds their bridge names.
    // The group is mapped first, since the catalogue says core:path where a page calls
    // plugin:path|join. The id allow-default-urls adds nothing here because its command list is
    // empty.
    const auto add_set = [&](const std::string& group) {
        for (const std::string& id : catalogue.at(group).default_set) {
            for (const std::string& c : catalogue.at(group).permissions.at(id).allow_commands) {
                from_defaults.insert("plugin:" + std::string(vireo::bridge_group(group)) + "|" + c);
            }
        }
    };
    for (const std::string& member : catalogue.at("core").default_set) {
        // Cuts the suffix off a set reference to get the catalogue key: core:path:default has 17
        // characters, and without the 8 of :default it leaves core:path. Each member of the core
        // set has to end in that suffix.
        add_set(member.substr(0, member.size() - std::string(":default").size()));
    }
    add_set("opener");

    const std::vector<std::string> granted = granted_names();
    // The fixed total guards the hand-written list itself. The groups add up as 7 + 4 + 5 + 22 + 2
    // + 8 + 1 + 11 + 4 + 26 = 90, so granting one more command means changing both the list and
    // this number.
    EXPECT_EQ(granted.size(), 90u);
    EXPECT_EQ(from_defaults, std::set<std::string>(granted.begin(), granted.end()));

    std::vector<std::string> keys;
    // The single entry expected for each command: it names main and is marked as local, with no
    // scope of its own. The gate tests below show the effect, as a remote origin or another window
    // is refused.
    const vireo::ResolvedEntry main_local{std::nullopt, {"main"}, {}, {true, {}}};
    for (const auto& [command, entries] : table.allowed) {
        // Keys are gathered in the table's own iteration order, so the comparison after the loop
        // checks their order as well as their presence.
        keys.push_back(command);
        EXPECT_EQ(entries, std::vector<vireo::ResolvedEntry>{main_local}) << command;
    }
    std::vector<std::string> sorted = granted;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(keys, sorted);  // bytewise order

    ASSERT_EQ(table.global_scopes.size(), 1u);
    // The patterns from allow-default-urls are stored once under the group name rather than
    // repeated in the entries of the opener commands.
    EXPECT_EQ(table.global_scopes.at("opener"), (vireo::Scope{kOpenerUrls, {}}));
}

TEST(PermissionGate, EveryGrantedCommandOnlyForTheLocalPageInMain) {
    const vireo::PermissionGate gate(morvela::generated::permissions());
    const vireo::Origin local = vireo::origin_of("http://vireo.localhost/", "http://vireo.localhost");
    const vireo::Origin local_linux = vireo::origin_of("vireo://localhost/index.html", "vireo://localhost");
    const vireo::Origin remote = vireo::origin_of("https://app.example.com/", "vireo://localhost");
    ASSERT_TRUE(local.local());
    ASSERT_FALSE(remote.local());
    for (const std::string& command : granted_names()) {
        EXPECT_TRUE(gate.check(command, "main", "main", local)) << command;
        EXPECT_TRUE(gate.check(command, "main", "main", local_linux)) << command;

        // Both kinds of refusal must give this same text, so a caller cannot tell from it whether
        // the origin or the window was the reason.
        const std::string refusal = "Command " + command + " not allowed by ACL";
        const auto from_remote = gate.check(command, "main", "main", remote);
        ASSERT_FALSE(from_remote) << command;
        EXPECT_EQ(from_remote.error(), refusal);
        const auto other_window = gate.check(command, "other", "other", local);
        ASSERT_FALSE(other_window) << command;
        EXPECT_EQ(other_window.error(), refusal);
    }
}

TEST(PermissionGate, CommandsOutsideTheDefaultsAreRefusedEverywhere) {
    const vireo::PermissionGate gate(morvela::generated::permissions());
    const vireo::Origin local = vireo::origin_of("http://vireo.localhost/", "http://vireo.localhost");
    // None of these names is in kGranted. The last one is made up and must be refused with the
    // same words as the others, so the message does not reveal whether a command exists.
    for (const char* command : {"plugin:opener|open_path", "plugin:window|close", "plugin:window|set_title",
                                "plugin:webview|create_webview", "plugin:app|app_hide", "plugin:app|no_such_command"}) {
        const auto result = gate.check(command, "main", "main", local);
        ASSERT_FALSE(result) << command;
        EXPECT_EQ(result.error(), std::string("Command ") + command + " not allowed by ACL");
    }
    // Application commands are not gated, whoever calls.
    EXPECT_TRUE(gate.check("greet", "main", "main", vireo::origin_of("https://app.example.com/", "vireo://localhost")));
    // This name has the plugin: prefix and is absent from the granted list, yet it passes even for
    // a remote page. The prefix alone therefore does not make a command subject to the table.
    EXPECT_TRUE(gate.check("plugin:__VIREO_CHANNEL__|fetch", "main", "main",
                           vireo::origin_of("https://a.b/", "vireo://localhost")));
}

}  // namespace
