// UTF-8 <-> UTF-16 for the wide-character Windows API, and the system's
// description of its error codes.
#pragma once

#include <string>
#include <string_view>

namespace vireo::win32 {

// Invalid UTF-8 becomes U+FFFD; an embedded NUL is kept.
std::wstring widen(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string narrow(std::wstring_view text);

// FormatMessageW's text for a system error code, without the trailing line
// break; "Unknown error" when the system has none.
std::string system_message(unsigned long code);

}  // namespace vireo::win32
