// A Win32 top-level window from a window description, and its window
// procedure. Sizes in the description are logical pixels of the client area;
// they are scaled by the DPI of the window's monitor. Keys without a Win32
// meaning here (macOS-only keys, effects, theme) stay in the record and are
// listed in docs/WINDOWS.md.
#include <algorithm>
#include <map>

#include "core/host/os.hpp"
#include "backend.hpp"
#include "dpi.hpp"
#include "icon.hpp"
#include "../os/windows/text.hpp"

namespace vireo::win32 {
namespace {

constexpr wchar_t kDefaultClass[] = L"VireoWindow";

Backend* backend_of(HWND hwnd) { return reinterpret_cast<Backend*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

void limit_size(HWND hwnd, const WindowConfig& c, MINMAXINFO& info) {
    const UINT dpi = dpi_for_window(hwnd);
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
    const auto ex_style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
    auto outer = [&](double w, double h) {
        RECT r = window_rect_for_client(RECT{0, 0, scale(w, dpi), scale(h, dpi)}, style, ex_style, dpi);
        return POINT{r.right - r.left, r.bottom - r.top};
    };
    if (c.min_width || c.min_height) {
        POINT p = outer(c.min_width.value_or(0), c.min_height.value_or(0));
        if (c.min_width) info.ptMinTrackSize.x = p.x;
        if (c.min_height) info.ptMinTrackSize.y = p.y;
    }
    if (c.max_width || c.max_height) {
        POINT p = outer(c.max_width.value_or(0), c.max_height.value_or(0));
        if (c.max_width) info.ptMaxTrackSize.x = p.x;
        if (c.max_height) info.ptMaxTrackSize.y = p.y;
    }
}

void paint_background(HWND hwnd, HDC dc, const WindowConfig& c) {
    RECT client;
    GetClientRect(hwnd, &client);
    const Color color = c.background_color.value_or(Color{255, 255, 255, 255});
    HBRUSH brush = CreateSolidBrush(RGB(color.r, color.g, color.b));
    FillRect(dc, &client, brush);
    DeleteObject(brush);
}

// The window's own events, to its label on the event bus (physical pixels,
// the client area's size and its origin on the screen).
void emit_to(Backend& backend, const Window& window, const char* event, const Json& payload) {
    backend.events().emit_to(window.label, event, payload);
}

Json client_size(HWND hwnd) {
    RECT client{};
    GetClientRect(hwnd, &client);
    return Json{{"width", client.right}, {"height", client.bottom}};
}

// Handles the messages the shell cares about; everything else, and every
// message before the backend is attached, goes to DefWindowProcW.
LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lp);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return DefWindowProcW(hwnd, msg, wp, lp);
    }
    Backend* backend = backend_of(hwnd);
    if (backend == nullptr) return DefWindowProcW(hwnd, msg, wp, lp);

    bool handled = false;
    LRESULT result = 0;
    backend->guard([&] {
        Window* window = backend->find(hwnd);
        switch (msg) {
        case WM_SIZE:
            // Minimized: an empty rectangle, which hides the view.
            if (window != nullptr && window->view) {
                RECT client{};
                if (wp != SIZE_MINIMIZED) GetClientRect(hwnd, &client);
                window->view->resize(client);
            }
            if (window != nullptr && wp != SIZE_MINIMIZED)
                emit_to(*backend, *window, "vireo://resize", client_size(hwnd));
            break;
        case WM_MOVE:
        case WM_MOVING:
            if (window != nullptr && window->view) window->view->moved();
            if (window != nullptr && msg == WM_MOVE && !IsIconic(hwnd)) {
                POINT origin{0, 0};
                ClientToScreen(hwnd, &origin);
                emit_to(*backend, *window, "vireo://move", Json{{"x", origin.x}, {"y", origin.y}});
            }
            break;
        case WM_ACTIVATE:
            // Focus and blur follow the window's activation: keyboard focus
            // itself moves on into the view's child window (WM_SETFOCUS
            // below), which would read as a blur right after every focus.
            if (window != nullptr)
                emit_to(*backend, *window, LOWORD(wp) == WA_INACTIVE ? "vireo://blur" : "vireo://focus", nullptr);
            break;
        case WM_SETFOCUS:
            if (window != nullptr && window->view) window->view->focus();
            break;
        case WM_CLOSE:
            // A native listener may keep the window open; then the page's
            // beforeunload may, through the view, which closes the window
            // when the page agrees.
            if (window != nullptr && backend->events().emit_to(window->label, "vireo://close-requested", nullptr))
                handled = true;
            else if (window != nullptr && window->view && window->view->close_page()) handled = true;
            break;
        case WM_SETTINGCHANGE:
            if (window != nullptr && lp != 0 &&
                std::wstring_view(reinterpret_cast<const wchar_t*>(lp)) == L"ImmersiveColorSet") {
                const auto facts = backend->window_facts(window->label);
                emit_to(*backend, *window, "vireo://theme-changed", facts && facts->dark ? "dark" : "light");
            }
            break;
        case WM_GETMINMAXINFO:
            if (window != nullptr) {
                limit_size(hwnd, *window->config, *reinterpret_cast<MINMAXINFO*>(lp));
                handled = true;
            }
            break;
        case WM_DPICHANGED: {
            // The system suggests the rectangle that keeps the logical size.
            const RECT* r = reinterpret_cast<const RECT*>(lp);
            SetWindowPos(hwnd, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            if (window != nullptr) {
                Json change = client_size(hwnd);
                change["scaleFactor"] = static_cast<double>(HIWORD(wp)) / kBaseDpi;
                emit_to(*backend, *window, "vireo://scale-change", change);
            }
            handled = true;
            break;
        }
        case WM_ERASEBKGND:
            if (window != nullptr) {
                paint_background(hwnd, reinterpret_cast<HDC>(wp), *window->config);
                result = 1;
                handled = true;
            }
            break;
        case WM_COMMAND:
            // Menu items (high word 0) and accelerators (1); controls send
            // their own handle in lParam.
            if (lp == 0 && HIWORD(wp) <= 1 && backend->menus().command(hwnd, LOWORD(wp))) handled = true;
            break;
        case WM_DESTROY: backend->window_destroyed(hwnd); break;
        default: break;
        }
    });
    return handled ? result : DefWindowProcW(hwnd, msg, wp, lp);
}

// Registers each window class once. Classes carry no icon: windows get
// theirs through WM_SETICON, and the program loads no icon resource.
Result<std::wstring> register_class(const WindowConfig& c) {
    static std::map<std::wstring, bool> registered;
    std::wstring name = c.window_classname ? widen(*c.window_classname) : std::wstring(kDefaultClass);
    if (registered.contains(name)) return name;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = window_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = name.c_str();
    if (RegisterClassExW(&wc) == 0) return fail(os::error_text(static_cast<int>(GetLastError())));
    registered.emplace(name, true);
    return name;
}

DWORD style_for(const WindowConfig& c) {
    DWORD style = c.decorations ? WS_OVERLAPPEDWINDOW
                                : (WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME);
    if (!c.resizable) style &= ~static_cast<DWORD>(WS_THICKFRAME | WS_MAXIMIZEBOX);
    if (!c.maximizable) style &= ~static_cast<DWORD>(WS_MAXIMIZEBOX);
    if (!c.minimizable) style &= ~static_cast<DWORD>(WS_MINIMIZEBOX);
    return style;
}

DWORD ex_style_for(const WindowConfig& c) {
    DWORD ex = 0;
    if (c.always_on_top) ex |= WS_EX_TOPMOST;
    if (c.skip_taskbar) ex |= WS_EX_TOOLWINDOW;
    return ex;
}

// The default icon, made once and kept for the life of the process.
HICON default_window_icon(const Icon& icon) {
    static IconHandle handle = create_icon(icon);
    return handle.get();
}

// Size and position from the description, at the window's DPI.
void place(HWND hwnd, const WindowConfig& c, DWORD style, DWORD ex_style) {
    const UINT dpi = dpi_for_window(hwnd);
    RECT outer = window_rect_for_client(RECT{0, 0, scale(c.width, dpi), scale(c.height, dpi)}, style, ex_style, dpi);
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    RECT now;
    GetWindowRect(hwnd, &now);
    int x = now.left;
    int y = now.top;
    if (c.x && c.y) {
        x = scale(*c.x, dpi);
        y = scale(*c.y, dpi);
    } else if (c.center) {
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor);
        const RECT& work = monitor.rcWork;
        x = work.left + std::max(0L, (work.right - work.left - width) / 2);
        y = work.top + std::max(0L, (work.bottom - work.top - height) / 2);
    }
    SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

Result<HWND> create_window(Backend& backend, const WindowConfig& c, const std::optional<Icon>& icon) {
    auto class_name = register_class(c);
    if (!class_name) return Error{class_name.error()};
    const DWORD style = style_for(c);
    const DWORD ex_style = ex_style_for(c);
    HWND hwnd = CreateWindowExW(ex_style, class_name->c_str(), widen(c.title).c_str(), style, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                GetModuleHandleW(nullptr), &backend);
    if (hwnd == nullptr) return fail(os::error_text(static_cast<int>(GetLastError())));
    place(hwnd, c, style, ex_style);
    if (!c.closable) EnableMenuItem(GetSystemMenu(hwnd, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_DISABLED | MF_GRAYED);
    if (c.always_on_bottom) SetWindowPos(hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (icon && icon->valid()) {
        if (HICON handle = default_window_icon(*icon)) set_window_icon(hwnd, handle);
    }
    return hwnd;
}

void show_window(HWND hwnd, const WindowConfig& c) {
    if (!c.visible) return;
    if (c.fullscreen) {
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor);
        const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
        SetWindowLongPtrW(hwnd, GWL_STYLE, (style & ~static_cast<LONG_PTR>(WS_OVERLAPPEDWINDOW)) | WS_POPUP);
        const RECT& r = monitor.rcMonitor;
        SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_FRAMECHANGED | SWP_NOACTIVATE);
        ShowWindow(hwnd, c.focus ? SW_SHOW : SW_SHOWNA);
        return;
    }
    // The restore rectangle is the described size, also when the window
    // starts maximized, so un-maximizing returns to it.
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(hwnd, &placement);
    RECT restore;
    GetWindowRect(hwnd, &restore);
    // rcNormalPosition is in work-area coordinates.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor);
    OffsetRect(&restore, monitor.rcMonitor.left - monitor.rcWork.left, monitor.rcMonitor.top - monitor.rcWork.top);
    placement.rcNormalPosition = restore;
    placement.flags = 0;
    if (c.maximized) placement.showCmd = SW_SHOWMAXIMIZED;
    else placement.showCmd = c.focus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE;
    SetWindowPlacement(hwnd, &placement);
    if (c.focus) SetForegroundWindow(hwnd);
}

}  // namespace vireo::win32
