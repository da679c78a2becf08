// Writes the resolved permission table and the catalogue as C++ source that
// rebuilds them from literals.
#pragma once

#include <string>
#include <string_view>

#include "vireo/permissions.hpp"

namespace vireo::tools {

// A translation unit defining `vireo::PermissionTable <ns>::permissions()`
// and `vireo::Catalogue <ns>::catalogue()`.
std::string emit_permissions_source(std::string_view ns, const PermissionTable& table, const Catalogue& catalogue);

}  // namespace vireo::tools
