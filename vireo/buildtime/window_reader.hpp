// The window reader: one window description from its JSON text.
#pragma once

#include <string_view>

#include "vireo/config.hpp"
#include "vireo/result.hpp"

namespace vireo {

// Reads one window description from JSON text: every key of the description
// (camelCase, and the hyphenated lower-case aliases), defaults for the rest.
// A wrong type or value, an unknown key or a key given twice (also through
// an alias) fails with a message that names the key.
Result<WindowConfig> window_from_json(std::string_view json);

}  // namespace vireo
