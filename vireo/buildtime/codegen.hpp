// Helpers for the build-time generators that write C++ sources.
#pragma once

#include <string>
#include <string_view>

namespace vireo::codegen {

// A narrow C++ string literal holding exactly `text` (any bytes). Bytes
// outside printable ASCII, and '?', become three-digit octal escapes, which
// cannot run into the character that follows the way hex escapes can.
std::string string_literal(std::string_view text);

}  // namespace vireo::codegen
