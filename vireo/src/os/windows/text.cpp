/*
 * Converts text between UTF-8 and UTF-16 and turns system error codes into UTF-8 messages. Both
 * conversions call the API twice, first to measure and then to fill a string of that size.
 * Messages are fetched as UTF-16 and pass through narrow().
 */
#include "text.hpp"

#include <windows.h>

#include <memory>

namespace vireo::win32 {

std::wstring widen(std::string_view text) {
    // The API treats a length of 0 as an error, so empty text returns early.
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), n);
    return out;
}

std::string narrow(std::wstring_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), n, nullptr, nullptr);
    return out;
}

std::string system_message(unsigned long code) {
    wchar_t* buffer = nullptr;
    DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
        reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // The system allocated the buffer with LocalAlloc; this frees it on both returns.
    std::unique_ptr<wchar_t, decltype(&LocalFree)> owned(buffer, LocalFree);
    if (n == 0 || buffer == nullptr) return "Unknown error";
    std::wstring_view text(buffer, n);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.remove_suffix(1);
    return narrow(text);
}

}  // namespace vireo::win32
