// Writes the resolved permission table and the catalogue as C++ sources
// that rebuild them from literals.
#pragma once

#include <string>
#include <string_view>

#include "vireo/permissions.hpp"

namespace vireo::tools {

// A translation unit defining `vireo::PermissionTable <ns>::permissions()`.
std::string emit_permissions_source(std::string_view ns, const PermissionTable& table);

// A translation unit defining `vireo::Catalogue <ns>::catalogue()`: a file of
// its own, so a program that never reads the catalogue does not link it.
std::string emit_catalogue_source(std::string_view ns, const Catalogue& catalogue);

}  // namespace vireo::tools
