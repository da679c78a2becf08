// The permission gate: decides, from the permission table, whether the page
// that made a bridge call may run its command.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vireo/invoke.hpp"
#include "vireo/permissions.hpp"
#include "vireo/result.hpp"

namespace vireo {

// The entries of `table` that admit `command` from the given window, view
// and origin, in table order; nothing when the command is denied, has no
// entry, or no entry matches. An entry matches when its origin kind matches
// (a remote entry also needs its URL pattern to match the address) and one
// of its view patterns matches the view label or, failing that, one of its
// window patterns matches the window label.
std::optional<std::vector<ResolvedEntry>> resolve_access(const PermissionTable& table, std::string_view command,
                                                         std::string_view window, std::string_view webview,
                                                         const Origin& origin);

// "plugin:<group>|<command>" split into its parts; the command is empty when
// the name has no '|'.
struct PluginCommand {
    std::string group;
    std::string command;
};
std::optional<PluginCommand> split_plugin_command(std::string_view name);

// A call the gate let through.
struct GatePass {
    std::vector<ResolvedEntry> entries;   // empty for calls that were not gated
    std::optional<PluginCommand> plugin;  // set for "plugin:" names
};

// The refusal text of a gated call without a matching entry.
std::string acl_refusal(std::string_view command);

// Owns the permission table. The lock is held only while a call is resolved;
// the matching entries are copied out, so commands run without it.
class PermissionGate {
public:
    explicit PermissionGate(PermissionTable table) : table_(std::move(table)) {}

    PermissionGate(const PermissionGate&) = delete;
    PermissionGate& operator=(const PermissionGate&) = delete;

    // Passes the call with its matching entries, or fails with the text that
    // rejects the caller's promise.
    Result<GatePass> check(std::string_view command, std::string_view window, std::string_view webview,
                           const Origin& origin) const;
    Result<GatePass> check(const Invoke& call) const {
        return check(call.command, call.window, call.webview, call.origin);
    }

    // Copies of the scopes a passed command may read.
    std::optional<Scope> global_scope(std::string_view group) const;
    std::vector<Scope> command_scopes(const std::vector<ResolvedEntry>& entries) const;

private:
    mutable std::mutex mutex_;
    PermissionTable table_;
};

}  // namespace vireo
