// The notification area as the scenario sees it: the program's
// Shell_NotifyIconW calls go through a recorder (its import slot is
// patched when the stand-in loads), which logs each and remembers every
// icon's window, callback message and version, so a step can click an
// icon or restart the taskbar the way the shell does.
#include "standin.hpp"

#include <shellapi.h>

#include <algorithm>
#include <cwchar>
#include <map>
#include <mutex>

namespace standin {
namespace {

using NotifyIcon = BOOL(WINAPI*)(DWORD, PNOTIFYICONDATAW);
NotifyIcon real_notify_icon = nullptr;

struct Icon {
    HWND window = nullptr;
    UINT callback = 0;
    UINT version = 0;
};
std::mutex lock;
std::map<UINT, Icon> icons;  // by uID, as the shell accepted them

std::string flag_names(UINT flags) {
    static const std::pair<UINT, const char*> names[] = {
        {NIF_MESSAGE, "MESSAGE"}, {NIF_ICON, "ICON"}, {NIF_TIP, "TIP"},           {NIF_STATE, "STATE"},
        {NIF_INFO, "INFO"},       {NIF_GUID, "GUID"}, {NIF_REALTIME, "REALTIME"}, {NIF_SHOWTIP, "SHOWTIP"},
    };
    std::string out;
    for (const auto& [flag, name] : names)
        if ((flags & flag) != 0) {
            if (!out.empty()) out += '+';
            out += name;
        }
    return out.empty() ? "none" : out;
}

BOOL WINAPI recorded_notify_icon(DWORD message, PNOTIFYICONDATAW data) {
    const BOOL result = real_notify_icon(message, data);
    static const char* const messages[] = {"ADD", "MODIFY", "DELETE", "SETFOCUS", "SETVERSION"};
    std::string line = "Shell_NotifyIconW " + (message < 5 ? std::string(messages[message]) : std::to_string(message));
    if (data == nullptr) {
        log(line + " (no data) result=" + std::to_string(result != FALSE));
        return result;
    }
    const UINT flags = data->uFlags;
    line += " id=" + std::to_string(data->uID) + " flags=" + flag_names(flags);
    if ((flags & NIF_TIP) != 0) line += " tip=" + narrow(std::wstring_view(data->szTip, wcsnlen(data->szTip, 128)));
    if ((flags & NIF_STATE) != 0 && (data->dwStateMask & NIS_HIDDEN) != 0)
        line += std::string(" hidden=") + ((data->dwState & NIS_HIDDEN) != 0 ? "1" : "0");
    if ((flags & NIF_ICON) != 0) line += std::string(" icon=") + (data->hIcon != nullptr ? "1" : "0");
    if (message == NIM_SETVERSION) line += " version=" + std::to_string(data->uVersion);
    log(line + " result=" + std::to_string(result != FALSE));

    // What the shell now holds: failed calls change nothing.
    if (!result) return result;
    std::lock_guard guard(lock);
    Icon& icon = icons[data->uID];
    if (message == NIM_ADD) icon = Icon{data->hWnd};
    if ((message == NIM_ADD || message == NIM_MODIFY) && (flags & NIF_MESSAGE) != 0)
        icon.callback = data->uCallbackMessage;
    if (message == NIM_SETVERSION) icon.version = data->uVersion;
    if (message == NIM_DELETE || icon.window == nullptr) icons.erase(data->uID);
    return result;
}

}  // namespace

// Walks the executable's import descriptors to shell32's Shell_NotifyIconW
// slot and points it at the recorder; the program's calls all go through
// that slot.
void record_tray_calls() {
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress != 0) {
        for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress); d->Name != 0;
             ++d) {
            if (lstrcmpiA(reinterpret_cast<const char*>(base + d->Name), "shell32.dll") != 0) continue;
            const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(
                base + (d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk));
            auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
            for (; names->u1.AddressOfData != 0; ++names, ++slots) {
                if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
                const auto* by_name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
                if (lstrcmpA(reinterpret_cast<const char*>(by_name->Name), "Shell_NotifyIconW") != 0) continue;
                DWORD was = 0;
                if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &was))
                    violation("cannot unprotect the Shell_NotifyIconW import slot");
                real_notify_icon = reinterpret_cast<NotifyIcon>(slots->u1.Function);
                slots->u1.Function = reinterpret_cast<ULONG_PTR>(&recorded_notify_icon);
                VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, was, &was);
                log("tray shim: recording Shell_NotifyIconW");
                return;
            }
        }
    }
    log("tray shim: no import");
}

// The messages the shell posts for a click on the icon: version 4 gives
// the pointer in wParam and the event and icon in lParam; older versions
// the icon in wParam and the mouse message in lParam, without the
// selection and context-menu notifications.
void tray_click(UINT id, const std::string& button) {
    Icon icon;
    {
        std::lock_guard guard(lock);
        auto it = icons.find(id);
        if (it == icons.end()) violation("tray_click on icon " + std::to_string(id) + ", which was never added");
        icon = it->second;
    }
    if (icon.callback == 0) violation("tray_click on icon " + std::to_string(id) + ", which has no callback message");
    const bool v4 = icon.version >= NOTIFYICON_VERSION_4;
    std::vector<UINT> events;
    if (button == "left") events = {WM_LBUTTONDOWN, WM_LBUTTONUP, NIN_SELECT};
    else if (button == "right") events = {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_CONTEXTMENU};
    else if (button == "double") events = {WM_LBUTTONDOWN, WM_LBUTTONUP, NIN_SELECT, WM_LBUTTONDBLCLK, WM_LBUTTONUP};
    else if (button == "middle") events = {WM_MBUTTONDOWN, WM_MBUTTONUP};
    else violation("tray_click takes left, right, double or middle, not " + button);
    POINT at{};
    GetCursorPos(&at);
    for (UINT event : events) {
        if (v4) {
            PostMessageW(icon.window, icon.callback, MAKEWPARAM(at.x, at.y), MAKELPARAM(event, id));
        } else if (event != NIN_SELECT && event != WM_CONTEXTMENU) {
            PostMessageW(icon.window, icon.callback, id, event);
        }
    }
}

// A restarted taskbar holds no icons and broadcasts TaskbarCreated to the
// top-level windows (a message-only window never gets it). The icons are
// taken out of Wine's tray first, so the program's adds succeed as they
// would then. Logged with how many of the icons' windows were reached.
void taskbar_created() {
    struct Reach {
        UINT message = RegisterWindowMessageW(L"TaskbarCreated");
        std::vector<HWND> windows;
    } reach;
    EnumWindows(
        [](HWND window, LPARAM out) -> BOOL {
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (process == GetCurrentProcessId()) reinterpret_cast<Reach*>(out)->windows.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&reach));
    std::vector<HWND> tray;
    {
        std::lock_guard guard(lock);
        for (const auto& [id, icon] : icons) {
            tray.push_back(icon.window);
            NOTIFYICONDATAW gone{};
            gone.cbSize = sizeof gone;
            gone.hWnd = icon.window;
            gone.uID = id;
            real_notify_icon(NIM_DELETE, &gone);
        }
        icons.clear();
    }
    size_t reached = 0;
    for (HWND window : tray)
        if (std::find(reach.windows.begin(), reach.windows.end(), window) != reach.windows.end()) ++reached;
    log("taskbar_created: " + std::to_string(reach.windows.size()) + " top-level windows, " + std::to_string(reached) +
        " of " + std::to_string(tray.size()) + " icons' windows among them");
    // As the broadcast does: at once for this thread's windows, queued for others'.
    for (HWND window : reach.windows) SendNotifyMessageW(window, reach.message, 0, 0);
}

}  // namespace standin
