/*
 * Turns the JSON entries of permission scopes into one allow and one deny list, then answers
 * whether a URL or path may be opened with a given program. URL globs are compiled while reading,
 * so a bad one fails there. Path patterns stay text until a path is checked, because expanding
 * them needs the base directories. Each entry carries a program condition that is evaluated
 * against the request's `with` value.
 */
#include "opener/scope.hpp"

namespace vireo::opener {
namespace {

Error bad_entry(std::string_view json, std::string_view why) {
    return fail("invalid opener scope entry " + std::string(json) + ": " + std::string(why));
}

// Appends to `out` and stops at the first bad value. Entries read before it remain in `out`, which
// does no harm as OpenerScope::read then drops the whole scope.
Result<void> read_list(const std::vector<std::string>& values, std::vector<ScopeEntry>& out) {
    for (const std::string& value : values) {
        auto entry = ScopeEntry::read(value);
        if (!entry) return Error{entry.error()};
        out.push_back(std::move(*entry));
    }
    return {};
}

bool url_entry_matches(const ScopeEntry& entry, std::string_view url, std::optional<std::string_view> with) {
    return entry.url && entry.url->matches(url) && entry.app.applies(with);
}

std::vector<std::string> path_patterns(const std::vector<ScopeEntry>& entries) {
    std::vector<std::string> patterns;
    for (const ScopeEntry& entry : entries) {
        if (!entry.url && entry.path) patterns.push_back(*entry.path);
    }
    return patterns;
}

}  // namespace

Result<ProgramCondition> ProgramCondition::read(const Json* app) {
    ProgramCondition condition;
    if (app == nullptr || app->is_null()) return condition;
    if (app->is_boolean()) {
        condition.kind_ = app->get<bool>() ? Kind::Always : Kind::Never;
    } else if (app->is_string()) {
        condition.kind_ = Kind::Named;
        condition.name_ = app->get<std::string>();
    } else {
        return fail("`app` must be a boolean, a string or null");
    }
    return condition;
}

// A named program is compared as text, case included; nothing is looked up or resolved, so
// "viewer" and "/usr/bin/viewer" are different programs here.
bool ProgramCondition::applies(std::optional<std::string_view> with) const {
    switch (kind_) {
    case Kind::NoProgram: return !with;
    case Kind::Always: return true;
    case Kind::Never: return false;
    case Kind::Named: return with && *with == name_;
    }
    return false;
}

Result<ScopeEntry> ScopeEntry::read(std::string_view json) {
    // With exceptions turned off, the parser reports bad text through a discarded value, which
    // must be tested before any other use.
    const Json value = Json::parse(json, nullptr, false);
    if (value.is_discarded()) return bad_entry(json, "not JSON");
    if (!value.is_object()) return bad_entry(json, "not an object");

    ScopeEntry entry;
    const auto app_it = value.find("app");
    // The pointer refers into `value`, which lives until the end of this function; the condition
    // copies the name out of it.
    auto app = ProgramCondition::read(app_it == value.end() ? nullptr : &*app_it);
    if (!app) return bad_entry(json, app.error());
    entry.app = std::move(*app);

    // A `url` key wins over `path`: with both present the path is neither stored nor checked for
    // its type.
    if (auto url = value.find("url"); url != value.end()) {
        if (!url->is_string()) return bad_entry(json, "`url` must be a string");
        auto glob = Glob::compile(url->get_ref<const std::string&>());
        if (!glob) return bad_entry(json, glob.error());
        entry.url = std::move(*glob);
    } else if (auto path = value.find("path"); path != value.end()) {
        if (!path->is_string()) return bad_entry(json, "`path` must be a string");
        entry.path = path->get<std::string>();
    }
    return entry;
}

Result<OpenerScope> OpenerScope::read(std::span<const Scope> command_scopes, const Scope* global_scope) {
    OpenerScope scope;
    for (const Scope& own : command_scopes) {
        if (auto r = read_list(own.allow, scope.allow_); !r) return Error{r.error()};
        if (auto r = read_list(own.deny, scope.deny_); !r) return Error{r.error()};
    }
    if (global_scope != nullptr) {
        if (auto r = read_list(global_scope->allow, scope.allow_); !r) return Error{r.error()};
        if (auto r = read_list(global_scope->deny, scope.deny_); !r) return Error{r.error()};
    }
    return scope;
}

// The whole deny list is searched before the allow list, so the order of entries within a list has
// no effect. With no matching allow entry, and so with an empty list, the answer is no.
bool OpenerScope::admits_url(std::string_view url, std::optional<std::string_view> with) const {
    for (const ScopeEntry& entry : deny_) {
        if (url_entry_matches(entry, url, with)) return false;
    }
    for (const ScopeEntry& entry : allow_) {
        if (url_entry_matches(entry, url, with)) return true;
    }
    return false;
}

Result<bool> OpenerScope::admits_path(std::string_view path, std::optional<std::string_view> with,
                                      const BaseDirs& base) const {
    const auto allow = path_patterns(allow_);
    const auto deny = path_patterns(deny_);
    // The patterns are expanded anew on each call. A failure here is an error and not a refusal,
    // so callers have to tell it apart from a plain false.
    auto files = PathScope::build(allow, deny, base);
    if (!files) return Error{files.error()};
    if (!files->admits(path)) return false;
    for (const ScopeEntry& entry : allow_) {
        if (!entry.url && entry.app.applies(with)) return true;
    }
    return false;
}

std::string refusal(std::string_view kind, std::string_view target, std::optional<std::string_view> with) {
    std::string text = "Not allowed to open ";
    text.append(kind).append(" ").append(target);
    if (with) text.append(" with ").append(*with);
    return text;
}

}  // namespace vireo::opener
