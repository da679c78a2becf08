/*
 * Turns JSON descriptions of command groups and capabilities into one permission table, in two
 * stages. read_catalogue parses each group into a manifest of permissions, generating an allow and
 * a deny permission per command, and cross-checks the default sets once the groups are all in.
 * resolve then reads each capability, lets a fresh Expander flatten its permission references into
 * pointers into the catalogue, and writes entries and scopes from those. The catalogue therefore
 * has to be built first and stay unchanged while resolve runs. Both stages stop at the first
 * problem and return an error that starts with the name of the source concerned.
 */
#include "buildtime/capabilities.hpp"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "vireo/glob.hpp"
#include "vireo/names.hpp"

namespace vireo {
namespace {

using Json = nlohmann::json;

constexpr std::string_view kDefaultSet = "default";
constexpr std::string_view kCorePrefix = "core:";

// Puts the source name in front of a message. Callers further up pass such an error on with
// fail(x.error()), so the name is added once, where the problem is found.
Error error_in(const JsonSource& src, const std::string& what) { return fail(src.name + ": " + what); }

// Appended piece by piece: g++ 12 at -O3 warns (-Wrestrict, a false positive)
// about the inlined `"\"" + std::string(s)`.
std::string in_quotes(std::string_view s) {
    std::string quoted;
    quoted.reserve(s.size() + 2);
    quoted.append(1, '"').append(s).append(1, '"');
    return quoted;
}

// The top-level check means callers can use find() and items() on the result as an object without
// testing it again.
Result<Json> parse(const JsonSource& src) {
    try {
        Json doc = Json::parse(src.text);
        if (!doc.is_object()) return error_in(src, "expected a JSON object at the top level");
        return doc;
    } catch (const Json::parse_error& e) {
        return error_in(src, std::string("invalid JSON: ") + e.what());
    }
}

// Rejects keys a document of this kind does not have, so that a misspelt
// key fails the build instead of being ignored.
Result<void> check_keys(const JsonSource& src, const Json& obj, std::string_view where,
                        std::initializer_list<std::string_view> known) {
    // obj must already be known to be an object. For an array, items() would hand out the indices
    // as keys and the message would make no sense.
    for (const auto& [key, value] : obj.items()) {
        if (std::find(known.begin(), known.end(), key) == known.end()) {
            return error_in(src, "unknown key " + in_quotes(key) + " in " + std::string(where));
        }
    }
    return {};
}

Result<std::string> required_string(const JsonSource& src, const Json& obj, const char* key, std::string_view where) {
    const auto it = obj.find(key);
    // Missing, wrong type and empty share one message. The type test has to come before get_ref,
    // which throws when the value is not a string.
    if (it == obj.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) {
        return error_in(src, std::string(where) + " needs a non-empty string " + in_quotes(key));
    }
    return it->get<std::string>();
}

// An optional array of strings; absent means empty.
Result<std::vector<std::string>> string_list(const JsonSource& src, const Json& obj, const char* key,
                                             std::string_view where) {
    std::vector<std::string> out;
    const auto it = obj.find(key);
    // Only a missing key counts as absent. A JSON null is found, is not an array, and is reported
    // by the next check.
    if (it == obj.end()) return out;
    if (!it->is_array()) return error_in(src, in_quotes(key) + " of " + std::string(where) + " must be an array");
    for (const Json& item : *it) {
        if (!item.is_string()) {
            return error_in(src, in_quotes(key) + " of " + std::string(where) + " must hold only strings");
        }
        out.push_back(item.get<std::string>());
    }
    return out;
}

// An optional array of arbitrary JSON values, kept as their serialised text.
Result<std::vector<std::string>> value_list(const JsonSource& src, const Json& obj, const char* key,
                                            std::string_view where) {
    std::vector<std::string> out;
    const auto it = obj.find(key);
    if (it == obj.end()) return out;
    if (!it->is_array()) return error_in(src, in_quotes(key) + " of " + std::string(where) + " must be an array");
    // dump() writes compact text with object keys in sorted order, so two spellings of an object
    // that differ only in spacing or key order give the same string. That is what lets add_unique
    // recognise equal scope values later.
    for (const Json& item : *it) out.push_back(item.dump());
    return out;
}

// The narrow alphabet keeps ':' and '-' out of command names: ':' would upset split_reference, and
// '-' would make the ids from permission_id ambiguous.
bool is_command_name(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

std::string permission_id(std::string_view prefix, std::string_view command) {
    std::string id(prefix);
    // "allow-" with inner_size gives "allow-inner-size". As is_command_name admits no '-', two
    // different commands of a group cannot end up with the same id.
    for (char c : command) id.push_back(c == '_' ? '-' : c);
    return id;
}

// Splits "<group>:<name>" at the last ':' ("core:app:default" ->
// "core:app", "default").
std::pair<std::string_view, std::string_view> split_reference(std::string_view ref) {
    // Searching from the right keeps a group name that has a ':' of its own in one piece. Without
    // any ':' the group part comes back empty, and the caller decides what that means. Both parts
    // are views into ref, so they must not outlive its text.
    const size_t colon = ref.rfind(':');
    if (colon == std::string_view::npos) return {{}, ref};
    return {ref.substr(0, colon), ref.substr(colon + 1)};
}

// A missing "scope" gives two empty lists, and so does a scope object that fills neither. resolve
// tells scoped from unscoped by those lists alone, so the two cases behave alike.
Result<Scope> read_scope(const JsonSource& src, const Json& perm, const std::string& where) {
    Scope scope;
    const auto it = perm.find("scope");
    if (it == perm.end()) return scope;
    if (!it->is_object()) return error_in(src, "\"scope\" of " + where + " must be an object");
    if (auto ok = check_keys(src, *it, "scope of " + where, {"allow", "deny"}); !ok) return fail(ok.error());
    auto allow = value_list(src, *it, "allow", "scope of " + where);
    if (!allow) return fail(allow.error());
    auto deny = value_list(src, *it, "deny", "scope of " + where);
    if (!deny) return fail(deny.error());
    scope.allow = std::move(allow).value();
    scope.deny = std::move(deny).value();
    return scope;
}

// Reads one entry of a group's "permissions" array. `commands` must already hold all command names
// of that group, because the lists of the permission are checked against it.
Result<Permission> read_extra_permission(const JsonSource& src, const Json& perm,
                                         const std::set<std::string, std::less<>>& commands) {
    if (!perm.is_object()) return error_in(src, "each entry of \"permissions\" must be an object");
    auto id = required_string(src, perm, "identifier", "a permission");
    if (!id) return fail(id.error());
    const std::string where = "permission " + in_quotes(*id);
    if (auto ok = check_keys(src, perm, where, {"identifier", "commands", "scope"}); !ok) return fail(ok.error());

    Permission p;
    p.identifier = *id;
    if (const auto it = perm.find("commands"); it != perm.end()) {
        if (!it->is_object()) return error_in(src, "\"commands\" of " + where + " must be an object");
        if (auto ok = check_keys(src, *it, "commands of " + where, {"allow", "deny"}); !ok) return fail(ok.error());
        auto allow = string_list(src, *it, "allow", "commands of " + where);
        if (!allow) return fail(allow.error());
        auto deny = string_list(src, *it, "deny", "commands of " + where);
        if (!deny) return fail(deny.error());
        p.allow_commands = std::move(allow).value();
        p.deny_commands = std::move(deny).value();
    }
    // Deny lists are checked as strictly as allow lists: a misspelt name in one would otherwise
    // deny a command that does not exist and leave the intended one untouched. Only commands of
    // the same group can be named.
    for (const auto* list : {&p.allow_commands, &p.deny_commands}) {
        for (const std::string& command : *list) {
            if (!commands.contains(command)) {
                return error_in(src, where + " names unknown command " + in_quotes(command));
            }
        }
    }
    auto scope = read_scope(src, perm, where);
    if (!scope) return fail(scope.error());
    p.scope = std::move(scope).value();
    return p;
}

// Reads one group document into its identifier and manifest. The commands are handled before the
// extra permissions, which may refer to them, and the default set is only collected, since
// checking it needs the other groups.
Result<std::pair<std::string, Manifest>> read_group(const JsonSource& src) {
    auto doc = parse(src);
    if (!doc) return fail(doc.error());
    if (auto ok = check_keys(src, *doc, "a command group", {"identifier", "commands", "permissions", "default"}); !ok) {
        return fail(ok.error());
    }
    auto group = required_string(src, *doc, "identifier", "a command group");
    if (!group) return fail(group.error());

    auto commands = string_list(src, *doc, "commands", "the group");
    if (!commands) return fail(commands.error());
    std::set<std::string, std::less<>> known;
    Manifest manifest;
    // Generated and hand-written permissions alike enter the manifest through here, so an extra
    // permission called "allow-inner-size" clashes with the one generated for inner_size and is
    // reported. The id is copied first because p is moved away in the emplace call and the message
    // still needs the name.
    const auto add = [&](Permission p) -> Result<void> {
        const std::string id = p.identifier;
        if (!manifest.permissions.emplace(id, std::move(p)).second) {
            return error_in(src, "permission " + in_quotes(id) + " is defined twice");
        }
        return {};
    };
    for (const std::string& command : *commands) {
        if (!is_command_name(command)) {
            return error_in(src, "command name " + in_quotes(command) + " is not lower-case letters, digits and '_'");
        }
        // Caught here so that the message names the command. Otherwise add would complain about a
        // doubled "allow-..." permission that the document does not spell out.
        if (!known.insert(command).second) return error_in(src, "command " + in_quotes(command) + " is listed twice");
        // Both generated permissions have an empty scope, so granting one leads to table entries
        // without a scope id.
        if (auto ok = add({allow_permission_id(command), {command}, {}, {}}); !ok) return fail(ok.error());
        if (auto ok = add({deny_permission_id(command), {}, {command}, {}}); !ok) return fail(ok.error());
    }

    if (const auto it = doc->find("permissions"); it != doc->end()) {
        if (!it->is_array()) return error_in(src, "\"permissions\" must be an array");
        for (const Json& perm : *it) {
            auto p = read_extra_permission(src, perm, known);
            if (!p) return fail(p.error());
            // References to "default" are taken as the set before the permissions are looked up,
            // so a permission of that name could not be reached.
            if (p->identifier == kDefaultSet) return error_in(src, "\"default\" is reserved for the default set");
            if (auto ok = add(std::move(p).value()); !ok) return fail(ok.error());
        }
    }

    auto defaults = string_list(src, *doc, "default", "the group");
    if (!defaults) return fail(defaults.error());
    manifest.default_set = std::move(defaults).value();
    return std::pair{std::move(group).value(), std::move(manifest)};
}

// True when `name` is a permission of `manifest` or its default set.
bool defines(const Manifest& manifest, std::string_view name) {
    return name == kDefaultSet || manifest.permissions.contains(name);
}

}  // namespace

std::string allow_permission_id(std::string_view command) { return permission_id("allow-", command); }
std::string deny_permission_id(std::string_view command) { return permission_id("deny-", command); }

std::string_view bridge_group(std::string_view catalogue_group) {
    // The result still points into the characters of the argument, so that string has to outlive
    // it. Names without the prefix come back unchanged.
    if (catalogue_group.starts_with(kCorePrefix)) catalogue_group.remove_prefix(kCorePrefix.size());
    return catalogue_group;
}

Result<Catalogue> read_catalogue(std::span<const JsonSource> groups) {
    Catalogue catalogue;
    // Remembers which source defined each group, for the duplicate message and for the default-set
    // check below, which has to report against the right source. The pointers refer to elements of
    // the caller's span.
    std::map<std::string, const JsonSource*, std::less<>> origin;
    for (const JsonSource& src : groups) {
        auto group = read_group(src);
        if (!group) return fail(group.error());
        auto& [name, manifest] = *group;
        if (const auto it = origin.find(name); it != origin.end()) {
            return error_in(src, "group " + in_quotes(name) + " is already defined by " + it->second->name);
        }
        // Has to come before the next statement, which moves from name.
        origin.emplace(name, &src);
        catalogue.emplace(std::move(name), std::move(manifest));
    }
    // Default sets may name other groups, so they are checked once all are read.
    for (const auto& [name, manifest] : catalogue) {
        const JsonSource& src = *origin.at(name);
        for (const std::string& member : manifest.default_set) {
            const auto [group, perm] = split_reference(member);
            if (group.empty()) {
                // A bare "default" would be the set naming itself, so it is refused here although
                // defines() would accept the word.
                if (perm == kDefaultSet || !manifest.permissions.contains(perm)) {
                    return error_in(src, "default set names unknown permission " + in_quotes(member));
                }
                continue;
            }
            const auto it = catalogue.find(group);
            if (it == catalogue.end()) {
                return error_in(src,
                                "default set names unknown group " + in_quotes(group) + " in " + in_quotes(member));
            }
            if (!defines(it->second, perm)) {
                return error_in(src, "default set names unknown permission " + in_quotes(member));
            }
        }
    }
    return catalogue;
}

namespace {

// A permission together with the group it was found in. Both members refer into the catalogue, so
// they are valid only as long as it lives unchanged.
struct Granted {
    std::string_view group;
    const Permission* permission;
};

// Expands one permission reference into the permissions it stands for, in
// order, each at most once. `context_group` resolves references without a
// group (members of a default set).
class Expander {
public:
    Expander(const Catalogue& catalogue, const JsonSource& src) : catalogue_(catalogue), src_(src) {}

    // Calls itself for the members of a default set. From a capability the context is empty, so
    // "core:default" must name its group; the members of that set are then expanded with "core" as
    // context, and a bare "allow-x" among them means "core:allow-x". After a failure granted() may
    // hold a partial list, which resolve does not use.
    Result<void> expand(std::string_view reference, std::string_view context_group) {
        auto [group, name] = split_reference(reference);
        if (group.empty()) group = context_group;
        if (group.empty()) {
            return error_in(src_, "permission " + in_quotes(reference) +
                                      " names no group (write \"<group>:" + std::string(reference) + "\")");
        }
        const auto it = catalogue_.find(group);
        if (it == catalogue_.end()) {
            return error_in(src_, "unknown permission group " + in_quotes(group) + " in " + in_quotes(reference));
        }
        const Manifest& manifest = it->second;
        if (name == kDefaultSet) {
            // Marking the set before walking its members is what ends a cycle: if a:default lists
            // b:default and the other way round, the second visit to a returns at once. The
            // catalogue's own key is stored, not `group`, whose text may belong to the reference.
            if (!seen_sets_.insert(it->first).second) return {};
            for (const std::string& member : manifest.default_set) {
                if (auto ok = expand(member, it->first); !ok) return ok;
            }
            return {};
        }
        const auto perm = manifest.permissions.find(name);
        if (perm == manifest.permissions.end()) {
            return error_in(src_, "unknown permission " + in_quotes(std::string(it->first) + ":" + std::string(name)));
        }
        // A permission reached by several routes has one address in the catalogue, so comparing
        // pointers is enough to grant it once, at the place where it first turned up.
        if (seen_.insert(&perm->second).second) granted_.push_back({it->first, &perm->second});
        return {};
    }

    const std::vector<Granted>& granted() const { return granted_; }

private:
    const Catalogue& catalogue_;
    const JsonSource& src_;
    std::set<std::string_view> seen_sets_;
    std::set<const Permission*> seen_;
    std::vector<Granted> granted_;
};

// One checked capability document. When read_capability returns it, there is at least one window
// or webview pattern, at least one permission, and local pages, remote pages or both are admitted.
struct Capability {
    std::string identifier;
    std::vector<std::string> windows;
    std::vector<std::string> webviews;
    std::vector<std::string> permissions;
    bool local = true;
    std::vector<std::string> remote_urls;
};

Result<void> check_patterns(const JsonSource& src, const std::vector<std::string>& patterns, const char* key) {
    for (const std::string& pattern : patterns) {
        // Only the success of compiling matters here. The compiled glob is dropped, and the table
        // later receives the pattern as text.
        if (auto glob = Glob::compile(pattern); !glob) return error_in(src, std::string(key) + ": " + glob.error());
    }
    return {};
}

Result<Capability> read_capability(const JsonSource& src) {
    auto doc = parse(src);
    if (!doc) return fail(doc.error());
    if (auto ok = check_keys(src, *doc, "a capability",
                             {"identifier", "description", "windows", "webviews", "permissions", "local", "remote"});
        !ok) {
        return fail(ok.error());
    }
    Capability cap;
    auto id = required_string(src, *doc, "identifier", "a capability");
    if (!id) return fail(id.error());
    cap.identifier = std::move(id).value();
    // The description is checked for its type and then dropped; the resolved table has no use for
    // it.
    if (const auto it = doc->find("description"); it != doc->end() && !it->is_string()) {
        return error_in(src, "\"description\" must be a string");
    }
    auto windows = string_list(src, *doc, "windows", "the capability");
    if (!windows) return fail(windows.error());
    auto webviews = string_list(src, *doc, "webviews", "the capability");
    if (!webviews) return fail(webviews.error());
    auto permissions = string_list(src, *doc, "permissions", "the capability");
    if (!permissions) return fail(permissions.error());
    cap.windows = std::move(windows).value();
    cap.webviews = std::move(webviews).value();
    cap.permissions = std::move(permissions).value();
    if (cap.windows.empty() && cap.webviews.empty()) {
        return error_in(src, "capability " + in_quotes(cap.identifier) + " names no window or webview");
    }
    if (cap.permissions.empty()) {
        return error_in(src, "capability " + in_quotes(cap.identifier) + " grants no permission");
    }
    if (const auto it = doc->find("local"); it != doc->end()) {
        if (!it->is_boolean()) return error_in(src, "\"local\" must be true or false");
        cap.local = it->get<bool>();
    }
    if (const auto it = doc->find("remote"); it != doc->end()) {
        if (!it->is_object()) return error_in(src, "\"remote\" must be an object with \"urls\"");
        if (auto ok = check_keys(src, *it, "\"remote\"", {"urls"}); !ok) return fail(ok.error());
        auto urls = string_list(src, *it, "urls", "\"remote\"");
        if (!urls) return fail(urls.error());
        if (urls->empty()) return error_in(src, "\"remote\" needs at least one URL pattern in \"urls\"");
        cap.remote_urls = std::move(urls).value();
    }
    // Reached only with "local": false and no "remote" key, as a "remote" without URLs has already
    // failed above. Such a capability could not apply to any page.
    if (!cap.local && cap.remote_urls.empty()) {
        return error_in(src, "capability " + in_quotes(cap.identifier) + " admits neither local nor remote pages");
    }
    for (auto [list, key] : {std::pair{&cap.windows, "windows"}, std::pair{&cap.webviews, "webviews"},
                             std::pair{&cap.remote_urls, "remote urls"}}) {
        if (auto ok = check_patterns(src, *list, key); !ok) return fail(ok.error());
    }
    return cap;
}

void add_unique(std::vector<std::string>& to, const std::vector<std::string>& values) {
    for (const std::string& v : values) {
        // The linear search keeps the values in the order in which they were first granted.
        if (std::find(to.begin(), to.end(), v) == to.end()) to.push_back(v);
    }
}

// Entries are compared as a whole, scope id included. Two unscoped permissions of one capability
// that allow the same command collapse into one entry, while scoped ones stay apart because each
// has its own id.
void add_entry(CommandTable& table, std::string key, const ResolvedEntry& entry) {
    auto& entries = table[std::move(key)];
    if (std::find(entries.begin(), entries.end(), entry) == entries.end()) entries.push_back(entry);
}

// Group "core:window" and command "inner_size" give the plugin prefix followed by
// "window|inner_size".
std::string bridge_command(std::string_view group, std::string_view command) {
    std::string name(kPluginPrefix);
    name += bridge_group(group);
    name += '|';
    name += command;
    return name;
}

}  // namespace

Result<PermissionTable> resolve(const Catalogue& catalogue, std::span<const JsonSource> capabilities) {
    PermissionTable table;
    std::set<std::string, std::less<>> identifiers;
    // The counter runs on across the capabilities and is not reset, so an id stands for one scope
    // in the whole table. The first id is 1.
    uint64_t next_scope = 1;
    for (const JsonSource& src : capabilities) {
        auto cap = read_capability(src);
        if (!cap) return fail(cap.error());
        if (!identifiers.insert(cap->identifier).second) {
            return error_in(src, "capability identifier " + in_quotes(cap->identifier) + " is used twice");
        }
        // A new Expander for each capability forgets what earlier ones granted, so a permission
        // named by two capabilities gets entries for the windows and origins of both.
        Expander expander(catalogue, src);
        for (const std::string& reference : cap->permissions) {
            if (auto ok = expander.expand(reference, {}); !ok) return fail(ok.error());
        }

        std::vector<OriginRule> origins;
        // A capability that is local and has two remote URLs yields three rules here, and so up to
        // three entries for each command below.
        if (cap->local) origins.push_back({true, {}});
        for (const std::string& url : cap->remote_urls) origins.push_back({false, url});

        for (const auto& [group, permission] : expander.granted()) {
            const bool scoped = !permission->scope.allow.empty() || !permission->scope.deny.empty();
            const bool has_commands = !permission->allow_commands.empty() || !permission->deny_commands.empty();
            std::optional<uint64_t> scope_id;
            // The id is drawn before the loop over the origins, so the entries this grant
            // produces, allowed and denied, share one stored scope.
            if (scoped && has_commands) {
                scope_id = next_scope++;
                table.command_scopes.emplace(*scope_id, permission->scope);
            } else if (scoped) {
                // The key is the group name alone, so grants from different capabilities add to
                // the same two lists, and add_unique drops the values they have in common.
                Scope& global = table.global_scopes[std::string(bridge_group(group))];
                add_unique(global.allow, permission->scope.allow);
                add_unique(global.deny, permission->scope.deny);
            }
            for (const OriginRule& origin : origins) {
                const ResolvedEntry entry{scope_id, cap->windows, cap->webviews, origin};
                for (const std::string& command : permission->allow_commands) {
                    add_entry(table.allowed, bridge_command(group, command), entry);
                }
                for (const std::string& command : permission->deny_commands) {
                    add_entry(table.denied, bridge_command(group, command), entry);
                }
            }
        }
    }
    return table;
}

}  // namespace vireo
