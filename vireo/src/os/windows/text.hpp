// UTF-8 <-> UTF-16 for the wide-character Windows API (declared with the
// helpers command groups may use), and the system's description of its error
// codes.
#pragma once

#include <string>
#include <string_view>

#include "vireo/system.hpp"

namespace vireo::win32 {

// FormatMessageW's text for a system error code, without the trailing line
// break; "Unknown error" when the system has none.
std::string system_message(unsigned long code);

}  // namespace vireo::win32
