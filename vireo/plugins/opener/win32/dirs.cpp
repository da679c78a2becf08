// Base directories for path patterns on Windows: the user's known folders.
//   https://learn.microsoft.com/windows/win32/shell/knownfolderid
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <memory>
#include <string>

#include "opener/platform.hpp"
#include "vireo/system.hpp"

namespace vireo::opener {
namespace {

// The shell's buffer has to be released whether or not the call succeeded, so it gets its owner
// before the result is looked at. Failure gives an empty string.
std::string known_folder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    HRESULT hr = SHGetKnownFolderPath(id, 0, nullptr, &path);
    std::unique_ptr<wchar_t, decltype(&CoTaskMemFree)> owned(path, CoTaskMemFree);
    return SUCCEEDED(hr) && path != nullptr ? win32::narrow(path) : std::string();
}

std::string temp_folder() {
    wchar_t buffer[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
    // On success n is the length without the terminator; when the buffer is too small it is the
    // size needed. Zero or a value above MAX_PATH therefore yields an empty path. The loop then
    // cuts "C:\Temp\" to "C:\Temp" but leaves "C:\" whole.
    std::wstring path(buffer, n > 0 && n <= MAX_PATH ? n : 0);
    while (path.size() > 3 && path.back() == L'\\') path.pop_back();
    return win32::narrow(path);
}

}  // namespace

// DATA and CONFIG share the roaming folder, so APPDATA and APPCONFIG name the same directory too.
BaseDirs system_base_dirs(std::string_view identifier) {
    const std::string id(identifier);
    const std::string roaming = known_folder(FOLDERID_RoamingAppData);
    const std::string local = known_folder(FOLDERID_LocalAppData);
    BaseDirs base;
    base.dirs = {
        {"HOME", known_folder(FOLDERID_Profile)},
        {"DATA", roaming},
        {"CONFIG", roaming},
        {"CACHE", local},
        {"TEMP", temp_folder()},
        {"APPDATA", roaming + "\\" + id},
        {"APPCONFIG", roaming + "\\" + id},
        {"APPCACHE", local + "\\" + id},
    };
    return base;
}

}  // namespace vireo::opener
