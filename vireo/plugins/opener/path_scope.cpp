#include "opener/path_scope.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

namespace vireo::opener {
namespace {

namespace fs = std::filesystem;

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
        auto glob = Glob::compile(*expanded);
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
        expanded = glob_literal(fs::path(it->second).generic_string());
        expanded.append(pattern.substr(end));
    } else {
        expanded = std::string(pattern);
    }
    fs::path path(expanded);
    if (!path.is_absolute()) {
        return fail("path pattern \"" + std::string(pattern) + "\" is not absolute");
    }
    std::string normal = path.lexically_normal().generic_string();
    // "/home/u/" and "/home/u" name the same folder.
    if (normal.size() > 1 && normal.ends_with('/')) normal.pop_back();
    return normal;
}

std::optional<std::string> resolved_path(std::string_view path) {
    if (path.empty()) return std::nullopt;
    std::error_code ec;
    fs::path absolute = fs::absolute(fs::path(path), ec);
    if (ec) return std::nullopt;
    fs::path resolved = fs::weakly_canonical(absolute, ec);
    if (ec) return std::nullopt;
    std::string text = resolved.lexically_normal().generic_string();
    if (text.size() > 1 && text.ends_with('/')) text.pop_back();
    return text;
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
    const auto resolved = resolved_path(path);
    if (!resolved) return false;
    for (const Glob& glob : deny_) {
        if (glob.matches(*resolved)) return false;
    }
    for (const Glob& glob : allow_) {
        if (glob.matches(*resolved)) return true;
    }
    return false;
}

}  // namespace vireo::opener
