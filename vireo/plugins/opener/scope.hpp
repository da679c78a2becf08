// The opener's scope: which URLs and paths `open_url` and `open_path` may
// open, and with which programs.
//
// A scope entry is a JSON object. One with a `url` key is a URL entry (a
// glob over the whole URL text, compiled when the scope is read); otherwise
// one with a `path` key is a path entry (see path_scope.hpp). Its `app` key
// is the program condition that decides for which `with` values it applies.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vireo/glob.hpp"
#include "opener/path_scope.hpp"
#include "vireo/invoke.hpp"
#include "vireo/permissions.hpp"
#include "vireo/result.hpp"

namespace vireo::opener {

// `app` absent or null: only requests without a program; true: always;
// false: never; a text: requests naming exactly that program.
class ProgramCondition {
public:
    // `app` is the entry's member, or null when the entry has none.
    static Result<ProgramCondition> read(const Json* app);
    bool applies(std::optional<std::string_view> with) const;

private:
    enum class Kind { NoProgram, Always, Never, Named };
    Kind kind_ = Kind::NoProgram;
    std::string name_;
};

struct ScopeEntry {
    std::optional<Glob> url;          // URL entries
    std::optional<std::string> path;  // path entries: the pattern as written
    ProgramCondition app;

    // Reads one allow or deny list value (JSON text).
    static Result<ScopeEntry> read(std::string_view json);
};

class OpenerScope {
public:
    // The allow list is the command's own allow entries followed by the
    // global ones; the deny list likewise. A missing global scope is empty.
    static Result<OpenerScope> read(std::span<const Scope> command_scopes, const Scope* global_scope);

    // A deny entry that matches refuses; otherwise an allow entry must match.
    bool admits_url(std::string_view url, std::optional<std::string_view> with) const;
    // The path must be admitted by the path entries (deny wins), and an
    // allow entry without a URL pattern must apply to `with`. Fails when the
    // path scope cannot be built.
    Result<bool> admits_path(std::string_view path, std::optional<std::string_view> with, const BaseDirs& base) const;

    const std::vector<ScopeEntry>& allow() const noexcept { return allow_; }
    const std::vector<ScopeEntry>& deny() const noexcept { return deny_; }

private:
    std::vector<ScopeEntry> allow_;
    std::vector<ScopeEntry> deny_;
};

// "Not allowed to open <kind> <target>", then " with <program>" when a
// program was named.
std::string refusal(std::string_view kind, std::string_view target, std::optional<std::string_view> with);

}  // namespace vireo::opener
