// The Win32 backend as a WindowSystem: what the system reports about the
// shell's windows and monitors, in physical pixels.
//   https://learn.microsoft.com/windows/win32/api/winuser/
#include <string>

#include "backend.hpp"
#include "dpi.hpp"
#include "../os/windows/text.hpp"

namespace vireo::win32 {
namespace {

// RECT's right and bottom edges are exclusive, so plain subtraction gives the size: left -1920 and
// right 0 make a width of 1920. Negative origins are kept.
PixelRect pixels(const RECT& r) { return PixelRect{r.left, r.top, r.right - r.left, r.bottom - r.top}; }

// The client area in screen coordinates.
RECT client_on_screen(HWND hwnd) {
    RECT client{};
    GetClientRect(hwnd, &client);
    // GetClientRect reports a rectangle starting at 0,0, so the client origin is mapped to the
    // screen and added: 800x600 at (108, 131) becomes 108, 131, 908, 731.
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    OffsetRect(&client, origin.x, origin.y);
    return client;
}

// Apps follow the "Choose your app mode" setting (0: dark).
bool apps_prefer_dark() {
    // Starting at 1 makes a missing or unreadable value count as light. The size goes in as the
    // buffer's capacity.
    DWORD light = 1, size = sizeof light;
    const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER,
                                        L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                                        L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size);
    return status == ERROR_SUCCESS && light == 0;
}

bool can_close(HWND hwnd) {
    HMENU menu = GetSystemMenu(hwnd, FALSE);
    if (menu == nullptr) return true;
    const UINT state = GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND);
    // GetMenuState returns -1 when the menu has no such item. That value has every bit set, so it
    // is tested before the mask, which would otherwise read it as greyed.
    return state == static_cast<UINT>(-1) || (state & (MF_GRAYED | MF_DISABLED)) == 0;
}

}  // namespace

WindowFacts Window::facts() const {
    const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE), ex = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
    WindowFacts f;
    // The extra character holds the terminator, and the second resize drops it: a 5-character
    // title needs a buffer of 6 and ends at 5.
    std::wstring title(static_cast<size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    title.resize(static_cast<size_t>(GetWindowTextW(hwnd, title.data(), static_cast<int>(title.size()))));
    f.title = narrow(title);
    f.inner = pixels(client_on_screen(hwnd));
    RECT outer{};
    GetWindowRect(hwnd, &outer);
    f.outer = pixels(outer);
    f.scale = static_cast<double>(dpi_for_window(hwnd)) / kBaseDpi;
    f.maximized = IsZoomed(hwnd);
    f.minimized = IsIconic(hwnd);
    f.focused = GetForegroundWindow() == hwnd;
    f.visible = IsWindowVisible(hwnd);
    // WS_CAPTION combines two bits, one of them WS_BORDER, so a nonzero test would accept a window
    // with just a thin border.
    f.decorated = (style & WS_CAPTION) == WS_CAPTION;
    f.resizable = (style & WS_THICKFRAME) != 0;
    f.maximizable = (style & WS_MAXIMIZEBOX) != 0;
    f.minimizable = (style & WS_MINIMIZEBOX) != 0;
    f.closable = can_close(hwnd);
    f.always_on_top = (ex & WS_EX_TOPMOST) != 0;
    f.enabled = IsWindowEnabled(hwnd);
    f.dark = apps_prefer_dark();
    // Full screen: no frame, covering its whole monitor.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    // Relies on the decorated flag and outer rectangle set above. Comparing with rcMonitor, not
    // rcWork, keeps a frameless window that stops at the taskbar from counting.
    if (!f.decorated && GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor))
        f.fullscreen = EqualRect(&outer, &monitor.rcMonitor);
    return f;
}

std::vector<MonitorFacts> Backend::monitors() const {
    std::vector<MonitorFacts> out;
    // The enumeration finishes before this call returns, so passing the address of the local
    // vector is sound.
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR monitor, HDC, LPRECT, LPARAM data) -> BOOL {
            auto& list = *reinterpret_cast<std::vector<MonitorFacts>*>(data);
            MONITORINFOEXW info{};
            info.cbSize = sizeof info;
            // TRUE continues the enumeration, so one unreadable monitor is skipped and the rest
            // are still listed.
            if (!GetMonitorInfoW(monitor, &info)) return TRUE;
            const double scale = static_cast<double>(dpi_for_monitor(monitor)) / kBaseDpi;
            MonitorFacts m{narrow(info.szDevice), pixels(info.rcMonitor), pixels(info.rcWork), scale};
            // The primary monitor goes first and the others keep their enumeration order: A, B
            // (primary), C becomes B, A, C.
            if (info.dwFlags & MONITORINFOF_PRIMARY) list.insert(list.begin(), std::move(m));
            else list.push_back(std::move(m));
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&out));
    return out;
}

std::optional<std::pair<int64_t, int64_t>> Backend::cursor_position() const {
    POINT at{};
    if (!GetCursorPos(&at)) return std::nullopt;
    return std::make_pair(int64_t{at.x}, int64_t{at.y});
}

Result<void> Window::toggle_maximize() {
    ShowWindow(hwnd, IsZoomed(hwnd) ? SW_RESTORE : SW_MAXIMIZE);
    return {};
}

// A later start of the program asked for this window: restored if
// minimized, shown, and brought to the front (the later start allowed it
// with AllowSetForegroundWindow; Windows has no activation token).
void Window::present(std::string_view) {
    ShowWindow(hwnd, IsIconic(hwnd) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(hwnd);
}

PixelRect Window::webview_bounds() const {
    // The view fills the client area (see WebView::resize).
    RECT client{};
    // Client coordinates, so x and y are 0, unlike the inner rectangle in facts().
    GetClientRect(hwnd, &client);
    return pixels(client);
}

Result<void> Window::toggle_devtools() {
    if (!view) return fail("the view is not ready yet");
    return view->open_devtools();
}

}  // namespace vireo::win32
