/*
 * Decides whether a command may run and supplies the scopes it may use. check() has
 * resolve_access() collect the matching entries, then refuses a gated call that has none;
 * command_scopes() later turns those entries into scopes. The table is read under the mutex and
 * results leave as copies, so callers hold no reference into it.
 */
#include "core/bridge/gate.hpp"

#include <algorithm>

#include "vireo/glob.hpp"
#include "vireo/names.hpp"

namespace vireo {
namespace {

bool any_matches(const std::vector<std::string>& patterns, std::string_view label) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const std::string& pattern) { return glob_match(pattern, label); });
}

// The two kinds exclude each other: a remote rule never admits a local origin, even if its pattern
// would match the address.
bool origin_matches(const OriginRule& rule, const Origin& origin) {
    if (rule.local) return origin.local();
    return !origin.local() && glob_match(rule.url_pattern, origin.url);
}

}  // namespace

std::optional<std::vector<ResolvedEntry>> resolve_access(const PermissionTable& table, std::string_view command,
                                                         std::string_view window, std::string_view webview,
                                                         const Origin& origin) {
    // Tested first, so a denial outweighs any allowed entry for the same command.
    if (table.denied.contains(command)) return std::nullopt;
    const auto allowed = table.allowed.find(command);
    if (allowed == table.allowed.end()) return std::nullopt;

    std::vector<ResolvedEntry> matching;
    for (const ResolvedEntry& entry : allowed->second) {
        if (!origin_matches(entry.origin, origin)) continue;
        // Either label is enough, and an empty pattern list matches nothing.
        if (any_matches(entry.webviews, webview) || any_matches(entry.windows, window)) {
            matching.push_back(entry);
        }
    }
    // Keeps the rule that a returned list is never empty, so check() need only test whether there
    // is one.
    if (matching.empty()) return std::nullopt;
    return matching;
}

std::optional<PluginCommand> split_plugin_command(std::string_view name) {
    if (!name.starts_with(kPluginPrefix)) return std::nullopt;
    name.remove_prefix(kPluginPrefix.size());
    // Splits at the first bar: "plugin:fs|read" gives "fs" and "read", and any later bar stays in
    // the command.
    const size_t bar = name.find('|');
    if (bar == std::string_view::npos) return PluginCommand{std::string(name), {}};
    return PluginCommand{std::string(name.substr(0, bar)), std::string(name.substr(bar + 1))};
}

std::string acl_refusal(std::string_view command) { return "Command " + std::string(command) + " not allowed by ACL"; }

Result<GatePass> PermissionGate::check(std::string_view command, std::string_view window, std::string_view webview,
                                       const Origin& origin) const {
    std::optional<std::vector<ResolvedEntry>> entries;
    bool gate_app_commands = false;
    {
        const std::lock_guard lock(mutex_);
        entries = resolve_access(table_, command, window, webview, origin);
        // Read under the same lock as the entries, so both describe one state of the table.
        gate_app_commands = table_.app_manifest;
    }

    GatePass pass;
    pass.plugin = split_plugin_command(command);
    // Plugin names are gated in every case, the application's own commands only when the table's
    // app_manifest is set.
    const bool gated = pass.plugin.has_value() || gate_app_commands;
    if (gated && !entries && command != kChannelFetchCommand) return fail(acl_refusal(command));
    if (entries) pass.entries = std::move(*entries);
    return pass;
}

std::optional<Scope> PermissionGate::global_scope(std::string_view group) const {
    const std::lock_guard lock(mutex_);
    const auto it = table_.global_scopes.find(group);
    if (it == table_.global_scopes.end()) return std::nullopt;
    return it->second;
}

std::vector<Scope> PermissionGate::command_scopes(const std::vector<ResolvedEntry>& entries) const {
    std::vector<Scope> scopes;
    const std::lock_guard lock(mutex_);
    for (const ResolvedEntry& entry : entries) {
        // Entries without a scope id, or with an id the table lacks, add nothing, so the result
        // can be shorter than `entries`. Two entries with the same id add its scope twice.
        if (!entry.scope_id) continue;
        if (const auto it = table_.command_scopes.find(*entry.scope_id); it != table_.command_scopes.end()) {
            scopes.push_back(it->second);
        }
    }
    return scopes;
}

}  // namespace vireo
