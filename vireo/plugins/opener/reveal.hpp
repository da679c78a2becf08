// The portable half of showing files in their folders: canonical paths and
// their grouping by parent folder. The platform opener shows each group.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "vireo/result.hpp"

namespace vireo::opener {

struct FolderGroup {
    std::filesystem::path folder;
    std::vector<std::filesystem::path> items;  // in the order given
};

// Makes each path canonical (it must exist; links are resolved), in order.
// The first path that fails ends it with the system's error text.
Result<std::vector<std::filesystem::path>> canonical_paths(std::span<const std::string> paths);

// Groups paths by parent folder, groups in order of first appearance and
// items in the given order. A path without a parent (a root) fails with
// "Path doesn't have a parent: " + path, whatever else the list holds.
Result<std::vector<FolderGroup>> group_by_parent(std::span<const std::filesystem::path> paths);

}  // namespace vireo::opener
