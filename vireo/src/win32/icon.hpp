// Native icons from the shell's raw RGBA window icons.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

#include "vireo/icon.hpp"

namespace vireo::win32 {

struct IconDeleter {
    void operator()(HICON icon) const noexcept { DestroyIcon(icon); }
};
using IconHandle = std::unique_ptr<std::remove_pointer_t<HICON>, IconDeleter>;

// A 32-bit icon from `icon` (which must be valid()): colour bytes reordered
// to blue, green, red, alpha, and a 1-bit mask that is set (transparent)
// where alpha is 0. Null when the system refuses it.
IconHandle create_icon(const Icon& icon);

// Sets `icon` as the window's big and small icon (WM_SETICON). The window
// does not own it: it must outlive the window.
void set_window_icon(HWND hwnd, HICON icon);

}  // namespace vireo::win32
