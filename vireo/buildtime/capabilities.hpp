// Build-time reading of the permission catalogue and the application's
// capabilities, and their resolution into the permission table. Inputs are
// JSON texts with a name (the file they came from) so that every error can
// say where it is; the caller does the file I/O.
//
// Catalogue document, one per command group:
//   { "identifier": "core:window",
//     "commands": ["inner_size", ...],        // each gets allow-/deny- permissions
//     "permissions": [                        // optional, permissions beyond those
//       { "identifier": "allow-default-urls",
//         "commands": { "allow": [...], "deny": [...] },        // optional
//         "scope": { "allow": [json...], "deny": [json...] } }  // optional
//     ],
//     "default": ["allow-inner-size", "core:path:default", ...] }
// A default-set member without ':' names a permission or set of the same
// group; "<group>:<name>" names one of another group.
//
// Capability document:
//   { "identifier": "default", "description": "...",
//     "windows": ["main"], "webviews": [],    // glob patterns over labels
//     "permissions": ["core:default", "opener:allow-open-url", ...],
//     "local": true,                          // optional, default true
//     "remote": { "urls": ["https://*.example.com/*"] } }  // optional
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "vireo/permissions.hpp"
#include "vireo/result.hpp"

namespace vireo {

struct JsonSource {
    std::string name;  // where the text came from, for error messages
    std::string text;
};

// "allow-" / "deny-" + the command name with '_' written '-'.
std::string allow_permission_id(std::string_view command);
std::string deny_permission_id(std::string_view command);

// The group name used on the bridge and in the global scope table: the
// catalogue identifier without its "core:" prefix ("core:window" -> "window").
std::string_view bridge_group(std::string_view catalogue_group);

// Reads every group document and checks that each default set refers only
// to permissions and sets that exist.
Result<Catalogue> read_catalogue(std::span<const JsonSource> groups);

// Resolves the capabilities against the catalogue: every command a granted
// permission allows gets one entry per capability (per remote URL pattern for
// remote capabilities) under "plugin:<group>|<command>"; denied commands go to
// the denied table; scopes of permissions without commands become global
// scopes of their group, scopes of permissions with commands become command
// scopes referenced by the entries.
Result<PermissionTable> resolve(const Catalogue& catalogue, std::span<const JsonSource> capabilities);

}  // namespace vireo
