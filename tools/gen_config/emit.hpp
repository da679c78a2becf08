// Writes the C++ source that rebuilds the configuration record and the
// package information from literals.
#pragma once

#include <string>
#include <string_view>

#include "buildtime/config_document.hpp"

namespace vireo::buildtime {

// `ns` is the namespace of the generated `config()` and `package_info()`;
// `source` names the document in the file's header comment.
std::string emit_cpp(const Document& doc, std::string_view ns, std::string_view source);

}  // namespace vireo::buildtime
