// Display scaling. Window descriptions give logical pixels; Win32 takes
// physical ones, so every size is scaled by the DPI of the window's monitor
// (96 = 100%). The DPI functions are looked up at run time: they exist from
// Windows 10 on, and older systems fall back to the system-wide DPI.
#pragma once

#include <windows.h>

namespace vireo::win32 {

inline constexpr UINT kBaseDpi = 96;

// Opts the process into per-monitor DPI awareness (v2), so windows get
// WM_DPICHANGED and pages render sharp instead of being stretched.
void enable_per_monitor_dpi();

// The DPI a window is shown at.
UINT dpi_for_window(HWND hwnd);
// The effective DPI of a monitor.
UINT dpi_for_monitor(HMONITOR monitor);

// `logical` pixels at `dpi`, rounded to whole physical pixels.
int scale(double logical, UINT dpi);

// The outer rectangle of a window with this style whose client area is `client`.
RECT window_rect_for_client(RECT client, DWORD style, DWORD ex_style, UINT dpi);

}  // namespace vireo::win32
