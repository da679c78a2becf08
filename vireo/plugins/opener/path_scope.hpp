// The file-system scope that decides which paths `open_path` may open.
//
// A path pattern is a glob (core/glob.hpp) over the absolute path, written
// with '/' separators. It may begin with a base-directory variable, `$HOME`,
// `$DATA`, `$CONFIG`, `$CACHE`, `$TEMP`, `$APPDATA`, `$APPCONFIG` or
// `$APPCACHE`, standing for that directory (its own glob characters match
// only themselves). `*` crosses folder boundaries, so "$HOME/*" admits every
// path below the home folder, while "$HOME" admits the folder alone.
//
// A requested path is made absolute against the working directory and
// canonical as far as it exists, so links are resolved and `..` cannot climb
// out of an admitted folder. Deny patterns win over allow patterns. Paths and
// directories are UTF-8. On Windows a backslash separates folders like '/',
// and matching ignores the case of ASCII letters as the file system does;
// mingw's standard library does not see links there, so they stay unresolved.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vireo/glob.hpp"
#include "vireo/result.hpp"

namespace vireo::opener {

// Variable name (without '$') -> absolute directory.
struct BaseDirs {
    std::map<std::string, std::string, std::less<>> dirs;
};

// Replaces a leading `$NAME` (followed by '/' or the end) with its
// directory and normalises the result. Fails on an unknown variable and on a
// pattern that is not absolute afterwards.
Result<std::string> expand_path_pattern(std::string_view pattern, const BaseDirs& base);

// The absolute, link-resolved form a requested path is matched in; nothing
// when the path is empty or cannot be resolved.
std::optional<std::string> resolved_path(std::string_view path);

class PathScope {
public:
    static Result<PathScope> build(std::span<const std::string> allow, std::span<const std::string> deny,
                                   const BaseDirs& base);

    bool admits(std::string_view path) const;

private:
    std::vector<Glob> allow_;
    std::vector<Glob> deny_;
};

}  // namespace vireo::opener
