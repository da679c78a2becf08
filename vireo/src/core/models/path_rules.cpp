// Pure path operations under the POSIX and the Windows rules.
#include "core/models/path_rules.hpp"

#include <vector>

namespace vireo::paths {
namespace {

// Under POSIX a backslash is an ordinary name character, so "a\b" is one part there and two under
// Windows.
bool is_sep(char c, Style style) { return c == '/' || (style == Style::Windows && c == '\\'); }
char sep(Style style) { return style == Style::Windows ? '\\' : '/'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A path split at its root: "/" (POSIX); "C:\", "C:", "\" or "\\server\share\"
// (Windows, written with backslashes); "" for a relative path.
struct Rooted {
    std::string root;
    // A view into the path given to split_root, so that text must outlive the Rooted. The root is
    // its own string because its separators may be rewritten.
    std::string_view rest;
    // Not the same as having a root: "C:x" has the root "C:" but is still relative.
    bool absolute = false;
};

Rooted split_root(std::string_view path, Style style) {
    if (style == Style::Posix) {
        if (!path.empty() && path[0] == '/') return {"/", path.substr(1), true};
        return {"", path, false};
    }
    // Tried before the single-separator root below, which would match too. "//srv/pub/x" gives the
    // root "\\srv\pub\" and the rest "x"; "//srv" lacks a second name and falls through to the
    // root "\".
    if (path.size() >= 2 && is_sep(path[0], style) && is_sep(path[1], style)) {
        // \\server\share: both names must be there for a share root.
        size_t server_end = 2;
        while (server_end < path.size() && !is_sep(path[server_end], style)) ++server_end;
        size_t share_end = server_end + 1;
        while (share_end < path.size() && !is_sep(path[share_end], style)) ++share_end;
        if (server_end > 2 && server_end < path.size() && share_end > server_end + 1) {
            std::string root = "\\\\" + std::string(path.substr(2, server_end - 2)) + "\\" +
                               std::string(path.substr(server_end + 1, share_end - server_end - 1)) + "\\";
            // When the path ends right after the share name, share_end equals its size; the min
            // keeps substr from getting a start past the end, which would throw.
            return {root, path.substr(std::min(share_end + 1, path.size())), true};
        }
    }
    if (!path.empty() && is_sep(path[0], style)) return {"\\", path.substr(1), true};
    if (path.size() >= 2 && is_letter(path[0]) && path[1] == ':') {
        if (path.size() >= 3 && is_sep(path[2], style))
            return {std::string(path.substr(0, 2)) + "\\", path.substr(3), true};
        return {std::string(path.substr(0, 2)), path.substr(2), false};
    }
    return {"", path, false};
}

// Uses `out` as a stack: a name is pushed, ".." pops the name before it, and empty parts and "."
// are dropped. "a/./b//../c" leaves "a" and "c", as views into `rest`.
std::vector<std::string_view> segments(std::string_view rest, bool rooted, Style style) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < rest.size()) {
        size_t j = i;
        while (j < rest.size() && !is_sep(rest[j], style)) ++j;
        const std::string_view part = rest.substr(i, j - i);
        if (part == "..") {
            // A ".." that was kept can't be cancelled by another, so the relative "../../x" keeps
            // both. Under an absolute root a ".." with nothing to pop is dropped: "/../x" leaves
            // "x".
            if (!out.empty() && out.back() != "..") out.pop_back();
            else if (!rooted) out.push_back(part);
        } else if (!part.empty() && part != ".") {
            out.push_back(part);
        }
        i = j + 1;
    }
    return out;
}

// The last part's bounds, ignoring trailing separators; nothing for a bare root.
std::string_view last_part(std::string_view path, Style style) {
    // The root goes first so that a drive or share name isn't taken for the last part: "C:x" gives
    // "x".
    const Rooted r = split_root(path, style);
    std::string_view rest = r.rest;
    while (!rest.empty() && is_sep(rest.back(), style)) rest.remove_suffix(1);
    size_t start = rest.size();
    while (start > 0 && !is_sep(rest[start - 1], style)) --start;
    return rest.substr(start);
}

}  // namespace

Style native_style() noexcept {
#ifdef _WIN32
    return Style::Windows;
#else
    return Style::Posix;
#endif
}

bool is_absolute(std::string_view path, Style style) { return split_root(path, style).absolute; }

std::string normalize(std::string_view path, Style style) {
    const Rooted r = split_root(path, style);
    // `absolute`, not the presence of a root, decides whether a leading ".." stays, so "C:..\x"
    // keeps it.
    const auto parts = segments(r.rest, r.absolute, style);
    std::string out = r.root;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += sep(style);
        out += parts[i];
    }
    // No root, and the parts cancelled out: "a/.." gives "." and "a/../" gives "./".
    if (out.empty()) return !path.empty() && is_sep(path.back(), style) ? std::string(".") + sep(style) : ".";
    // Without parts the output is the bare root, and a separator added here would turn "/" into
    // "//".
    if (!parts.empty() && !path.empty() && is_sep(path.back(), style)) out += sep(style);
    return out;
}

std::string join(std::span<const std::string_view> parts, Style style) {
    std::string joined;
    for (std::string_view part : parts) {
        if (part.empty()) continue;
        // May double a separator that a part already has, which normalize collapses: "a/" and "/b"
        // give "a///b", then "a/b".
        if (!joined.empty()) joined += sep(style);
        joined += part;
    }
    return normalize(joined, style);
}

std::string dirname(std::string_view path, Style style) {
    const Rooted r = split_root(path, style);
    std::string_view rest = r.rest;
    while (!rest.empty() && is_sep(rest.back(), style)) rest.remove_suffix(1);
    // Moves back over the last name, then over the separators before it: for "/a//b/" the rest
    // shrinks to "a//b", then "a", and the result is "/a".
    size_t end = rest.size();
    while (end > 0 && !is_sep(rest[end - 1], style)) --end;
    while (end > 0 && is_sep(rest[end - 1], style)) --end;
    if (end == 0) return r.root.empty() ? "." : r.root;
    return r.root + std::string(rest.substr(0, end));
}

std::string basename(std::string_view path, std::optional<std::string_view> ext, Style style) {
    std::string_view base = last_part(path, style);
    // The name must be longer than `ext`, so ".txt" stripped of ".txt" stays whole.
    if (ext && !ext->empty() && base.size() > ext->size() && base.ends_with(*ext)) base.remove_suffix(ext->size());
    return std::string(base);
}

std::string extname(std::string_view path, Style style) {
    const std::string_view base = last_part(path, style);
    const size_t dot = base.rfind('.');
    // A dot in front marks a dot-file, not an extension. ".." needs its own test because its last
    // dot is at index 1.
    if (dot == std::string_view::npos || dot == 0 || base == "..") return "";
    return std::string(base.substr(dot));
}

std::string resolve(std::span<const std::string_view> parts, std::string_view cwd, Style style) {
    // The last absolute part starts the path; it and the parts after it are
    // joined once, left to right (linear in the total length).
    size_t first = 0;
    bool absolute = false;
    for (size_t i = parts.size(); i-- > 0;) {
        if (!parts[i].empty() && is_absolute(parts[i], style)) {
            first = i, absolute = true;
            break;
        }
    }
    // With no absolute part `first` is still 0, so the non-empty parts all follow `cwd`.
    std::string combined = absolute ? std::string() : std::string(cwd);
    for (size_t i = first; i < parts.size(); ++i) {
        if (parts[i].empty()) continue;
        if (!combined.empty()) combined += sep(style);
        combined += parts[i];
    }
    // A Windows path rooted at "\" takes the drive of the working directory.
    if (style == Style::Windows && !combined.empty() && is_sep(combined[0], style) &&
        !(combined.size() > 1 && is_sep(combined[1], style))) {
        const Rooted c = split_root(cwd, style);
        // Of the Windows roots only a drive root such as "C:\" has three characters: "\x" under
        // "C:\w" becomes "C:\x". Under a share the path stays as it is.
        if (c.root.size() == 3) combined = c.root.substr(0, 2) + combined;
    }
    std::string out = normalize(combined, style);
    // Measured on the normalised text, since a drive may have been added: "/a/" loses its slash,
    // while "/" and "C:\" keep theirs.
    const size_t root = split_root(out, style).root.size();
    while (out.size() > root && out.size() > 1 && is_sep(out.back(), style)) out.pop_back();
    return out;
}

}  // namespace vireo::paths
