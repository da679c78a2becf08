// The permission model: the table the gate resolves calls against, and the
// catalogue of every permission the command groups define. Both are built at
// compile time from the capability documents and the catalogue data.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vireo {

// Allow and deny lists of JSON values (kept as JSON text); the command group
// that reads a scope gives the values their meaning.
struct Scope {
    std::vector<std::string> allow;
    std::vector<std::string> deny;
    bool operator==(const Scope&) const = default;
};

// Which pages an entry admits: local pages, or remote pages whose URL
// matches a pattern.
struct OriginRule {
    bool local = true;
    std::string url_pattern;  // remote only
    bool operator==(const OriginRule&) const = default;
};

struct ResolvedEntry {
    std::optional<uint64_t> scope_id;
    std::vector<std::string> windows;   // glob patterns over window labels
    std::vector<std::string> webviews;  // glob patterns over view labels
    OriginRule origin;
    bool operator==(const ResolvedEntry&) const = default;
};

using CommandTable = std::map<std::string, std::vector<ResolvedEntry>, std::less<>>;

struct PermissionTable {
    bool app_manifest = false;  // the application declares permissions for its own commands
    CommandTable allowed;
    CommandTable denied;
    std::map<uint64_t, Scope> command_scopes;
    std::map<std::string, Scope, std::less<>> global_scopes;
};

struct Permission {
    std::string identifier;
    std::vector<std::string> allow_commands;
    std::vector<std::string> deny_commands;
    Scope scope;
};

struct Manifest {
    std::vector<std::string> default_set;
    std::map<std::string, Permission, std::less<>> permissions;
};

// Group identifier ("core", "core:app", ..., "opener") -> manifest.
using Catalogue = std::map<std::string, Manifest, std::less<>>;

}  // namespace vireo
