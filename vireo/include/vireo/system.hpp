// The system's own words, for command groups that call the operating system:
// the description of an error code and, on Windows, the UTF-8 <-> UTF-16
// conversion of the wide-character API.
#pragma once

#include <string>
#include <string_view>

namespace vireo {
namespace os {

// "<description> (os error <code>)" for a system error code (errno on Linux,
// GetLastError() on Windows).
std::string error_text(int code);

}  // namespace os

#ifdef _WIN32
namespace win32 {

// Invalid UTF-8 becomes U+FFFD; an embedded NUL is kept.
std::wstring widen(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string narrow(std::wstring_view text);

}  // namespace win32
#endif

}  // namespace vireo
