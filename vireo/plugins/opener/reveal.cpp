/*
 * Turns requested paths into resolved ones and then sorts them by parent folder, so that a file
 * browser can be asked once per folder with all of its items. Both steps give up with an error at
 * the first path they cannot handle.
 */
#include "opener/reveal.hpp"

#include <algorithm>
#include <system_error>

#include "vireo/system.hpp"

namespace vireo::opener {

namespace fs = std::filesystem;

Result<std::vector<fs::path>> canonical_paths(std::span<const std::string> paths) {
    std::vector<fs::path> out;
    out.reserve(paths.size());
    for (const std::string& path : paths) {
        std::error_code ec;
        fs::path canonical = fs::canonical(fs::path(path), ec);
        if (ec) return fail(os::error_text(ec.value()));
        out.push_back(std::move(canonical));
    }
    return out;
}

Result<std::vector<FolderGroup>> group_by_parent(std::span<const fs::path> paths) {
    // Checked first, so that nothing is shown when any path is a root.
    for (const fs::path& path : paths) {
        // A root such as "/" is its own parent_path(), so has_parent_path() would not catch it; an
        // empty relative part does.
        if (!path.has_relative_path()) return fail("Path doesn't have a parent: " + path.string());
    }
    std::vector<FolderGroup> groups;
    for (const fs::path& path : paths) {
        fs::path folder = path.parent_path();
        // Folders are compared as paths, without asking the file system, so the input should
        // already be canonical. /a/x, /b/y, /a/z give /a with x and z, then /b with y; a repeated
        // path stays twice.
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const FolderGroup& g) { return g.folder == folder; });
        if (group == groups.end()) {
            groups.push_back(FolderGroup{std::move(folder), {path}});
        } else {
            group->items.push_back(path);
        }
    }
    return groups;
}

}  // namespace vireo::opener
