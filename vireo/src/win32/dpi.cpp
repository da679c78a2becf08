/*
 * Newer DPI calls are resolved at first use into function-local statics and tested for null, so
 * the program still loads where the system lacks them. A window's DPI is asked of the window, then
 * of its nearest monitor, then of the screen device context, and ends at kBaseDpi, so callers
 * never get 0 to scale with.
 */
#include "dpi.hpp"

#include <cmath>

namespace vireo::win32 {
namespace {

template <class Fn>
Fn user32_function(const char* name) {
    // GetModuleHandleW takes no reference on the module, so there is nothing to free here.
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    FARPROC proc = user32 != nullptr ? GetProcAddress(user32, name) : nullptr;
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(proc));
}

}  // namespace

void enable_per_monitor_dpi() {
    // https://learn.microsoft.com/windows/win32/hidpi/setting-the-default-dpi-awareness-for-a-process
    using Fn = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
    static const auto set_context = user32_function<Fn>("SetProcessDpiAwarenessContext");
    if (set_context != nullptr) set_context(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
}

// GetDpiForMonitor lives in shcore.dll (Windows 8.1 on), loaded once and
// kept for the process; MDT_EFFECTIVE_DPI is 0.
//   https://learn.microsoft.com/windows/win32/api/shellscalingapi/nf-shellscalingapi-getdpiformonitor
UINT dpi_for_monitor(HMONITOR monitor) {
    using Fn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    static const auto get_dpi = [] {
        HMODULE shcore = LoadLibraryW(L"shcore.dll");
        FARPROC proc = shcore != nullptr ? GetProcAddress(shcore, "GetDpiForMonitor") : nullptr;
        return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(proc));
    }();
    UINT x = 0, y = 0;
    // A missing function, a null monitor, a failed call or a reported 0 all drop to the screen's
    // DPI below.
    if (get_dpi != nullptr && monitor != nullptr && SUCCEEDED(get_dpi(monitor, 0, &x, &y)) && x != 0) return x;
    // Older systems: one DPI for every monitor.
    HDC screen = GetDC(nullptr);
    int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen != nullptr) ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : kBaseDpi;
}

UINT dpi_for_window(HWND hwnd) {
    using Fn = UINT(WINAPI*)(HWND);
    static const auto get_dpi = user32_function<Fn>("GetDpiForWindow");
    if (get_dpi != nullptr) {
        if (UINT dpi = get_dpi(hwnd); dpi != 0) return dpi;
    }
    return dpi_for_monitor(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST));
}

// The product is a double, so no fraction is lost before rounding, and halves go away from zero:
// 33 at 144 DPI is 49.5 and gives 50.
int scale(double logical, UINT dpi) { return static_cast<int>(std::lround(logical * dpi / kBaseDpi)); }

RECT window_rect_for_client(RECT client, DWORD style, DWORD ex_style, UINT dpi) {
    using Fn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const auto adjust_for_dpi = user32_function<Fn>("AdjustWindowRectExForDpi");
    // The frame grows outward from the client area, so a client at 0,0 can yield negative left and
    // top; the outer width is right minus left.
    RECT rect = client;
    if (adjust_for_dpi != nullptr) adjust_for_dpi(&rect, style, FALSE, ex_style, dpi);
    else AdjustWindowRectEx(&rect, style, FALSE, ex_style);
    return rect;
}

}  // namespace vireo::win32
