// Prints the class and text of every child of the top-level windows titled
// argv[1], one "class: text" line each after a "window <n> <X window id>"
// line, for the Wine tests: Wine draws dialog controls inside its own X
// window, so X tools cannot read them.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "os/windows/text.hpp"

namespace {

BOOL CALLBACK print_child(HWND child, LPARAM) {
    wchar_t class_name[256] = {};
    GetClassNameW(child, class_name, 256);
    const int length = GetWindowTextLengthW(child);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    GetWindowTextW(child, text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    std::string line = vireo::win32::narrow(class_name) + ": " + vireo::win32::narrow(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    int found = 0;
    for (HWND top = FindWindowExW(nullptr, nullptr, nullptr, argv[1]); top != nullptr;
         top = FindWindowExW(nullptr, top, nullptr, argv[1])) {
        ++found;
        // Wine keeps the X window of a top-level window in this property; the
        // tests focus that window (0 while it has none) before sending keys.
        const auto x_window = reinterpret_cast<uintptr_t>(GetPropA(top, "__wine_x11_whole_window"));
        std::printf("window %d %llu\n", found, static_cast<unsigned long long>(x_window));
        EnumChildWindows(top, print_child, 0);
    }
    return found > 0 ? 0 : 1;
}
