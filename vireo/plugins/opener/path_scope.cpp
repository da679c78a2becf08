#include "opener/path_scope.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

namespace vireo::opener {
namespace {

namespace fs = std::filesystem;

// Paths travel as UTF-8 text. The char8_t forms keep them UTF-8 on Windows
// too, where plain char paths would use the ANSI code page.
fs::path to_path(std::string_view text) {
    return fs::path(std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

// The '/'-separated UTF-8 text of `path` after lexical normalisation. A
// trailing '/' goes ("/home/u/" and "/home/u" name the same folder), except
// on a root such as "/" or "C:/", which would otherwise change its meaning.
std::string normal_text(const fs::path& path) {
    const fs::path normal = path.lexically_normal();
    const std::u8string text = normal.generic_u8string();
    std::string out(text.begin(), text.end());
    if (normal.has_relative_path() && out.ends_with('/')) out.pop_back();
    return out;
}

// The form paths and patterns are compared in. Windows file names ignore
// case, so a different spelling of a denied folder must not slip past its
// pattern: both sides are compared in lower case there (ASCII letters).
std::string match_form(std::string text) {
#ifdef _WIN32
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
#endif
    return text;
}

// A directory's text as glob literals: the set forms match only the
// character itself.
std::string glob_literal(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '*' || c == '?' || c == '[') {
            out.append("[").append(1, c).append("]");
        } else {
            out.push_back(c);
        }
    }
    return out;
}

Result<std::vector<Glob>> compile_all(std::span<const std::string> patterns, const BaseDirs& base) {
    std::vector<Glob> globs;
    globs.reserve(patterns.size());
    for (const std::string& pattern : patterns) {
        auto expanded = expand_path_pattern(pattern, base);
        if (!expanded) return Error{expanded.error()};
        auto glob = Glob::compile(match_form(std::move(*expanded)));
        if (!glob) return Error{glob.error()};
        globs.push_back(std::move(*glob));
    }
    return globs;
}

}  // namespace

Result<std::string> expand_path_pattern(std::string_view pattern, const BaseDirs& base) {
    std::string expanded;
    if (pattern.starts_with('$')) {
        const size_t end = std::min(pattern.find('/'), pattern.size());
        const std::string_view name = pattern.substr(1, end - 1);
        auto it = base.dirs.find(name);
        if (it == base.dirs.end()) {
            return fail("unknown base directory variable `$" + std::string(name) + "` in path pattern \"" +
                        std::string(pattern) + "\"");
        }
        const std::u8string dir = to_path(it->second).generic_u8string();
        expanded = glob_literal(std::string(dir.begin(), dir.end()));
        expanded.append(pattern.substr(end));
    } else {
        expanded = std::string(pattern);
    }
    const fs::path path = to_path(expanded);
    if (!path.is_absolute()) {
        return fail("path pattern \"" + std::string(pattern) + "\" is not absolute");
    }
    return normal_text(path);
}

std::optional<std::string> resolved_path(std::string_view path) {
    if (path.empty()) return std::nullopt;
    std::error_code ec;
    const fs::path absolute = fs::absolute(to_path(path), ec);
    if (ec) return std::nullopt;
    const fs::path resolved = fs::weakly_canonical(absolute, ec);
    if (ec) return std::nullopt;
    return normal_text(resolved);
}

Result<PathScope> PathScope::build(std::span<const std::string> allow, std::span<const std::string> deny,
                                   const BaseDirs& base) {
    PathScope scope;
    auto allowed = compile_all(allow, base);
    if (!allowed) return Error{allowed.error()};
    auto denied = compile_all(deny, base);
    if (!denied) return Error{denied.error()};
    scope.allow_ = std::move(*allowed);
    scope.deny_ = std::move(*denied);
    return scope;
}

bool PathScope::admits(std::string_view path) const {
    auto resolved = resolved_path(path);
    if (!resolved) return false;
    const std::string text = match_form(std::move(*resolved));
    for (const Glob& glob : deny_) {
        if (glob.matches(text)) return false;
    }
    for (const Glob& glob : allow_) {
        if (glob.matches(text)) return true;
    }
    return false;
}

}  // namespace vireo::opener
