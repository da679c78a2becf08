// Pure path operations for page scripts, under the POSIX rules or the
// Windows rules (drive letters, UNC shares, both separators, written with
// backslashes). Nothing here touches the file system.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vireo::paths {

enum class Style { Posix, Windows };

// The rules of the platform the program runs on.
Style native_style() noexcept;

bool is_absolute(std::string_view path, Style style);
// Collapses separators, `.` and `..` (a `..` never climbs above a root);
// keeps one trailing separator; "." for an empty result.
std::string normalize(std::string_view path, Style style);
// The non-empty parts joined with the separator, normalised; "." for none.
std::string join(std::span<const std::string_view> parts, Style style);
// Everything before the last part; "." when there is none, the root for a root.
std::string dirname(std::string_view path, Style style);
// The last part, without `ext` when it ends with it (and is more than it).
std::string basename(std::string_view path, std::optional<std::string_view> ext, Style style);
// The last part's extension from its last '.', or "" (also for dot-files).
std::string extname(std::string_view path, Style style);
// Resolves the parts right to left until one is absolute, then against
// `cwd`; normalised, without a trailing separator unless it is a root.
std::string resolve(std::span<const std::string_view> parts, std::string_view cwd, Style style);

}  // namespace vireo::paths
