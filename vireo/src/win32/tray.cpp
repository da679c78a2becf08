// Tray icons through Shell_NotifyIconW, in the NOTIFYICON_VERSION_4 form:
// the callback message carries the event in LOWORD(lParam), the icon's id in
// HIWORD(lParam) and the anchor point in wParam. Clicks become "vireo://tray"
// events to the owning window; the icon's menu is shown with TrackPopupMenuEx
// after our window is made the foreground one, as the documentation asks,
// so that it closes when the person clicks elsewhere.
//   https://learn.microsoft.com/windows/win32/api/shellapi/nf-shellapi-shell_notifyiconw
//   https://learn.microsoft.com/windows/win32/api/shellapi/ns-shellapi-notifyicondataw
//   https://learn.microsoft.com/windows/win32/shell/taskbar#taskbar-creation-notification
#include "tray.hpp"

#include <shellapi.h>

#include <string>

#include "core/host/os.hpp"
#include "backend.hpp"
#include "icon.hpp"
#include "menu.hpp"

namespace vireo::win32 {
namespace {

constexpr wchar_t kTrayClass[] = L"VireoTray";
constexpr UINT kTrayMessage = WM_APP + 2;

// `text` as a NOTIFYICONDATAW tip: cut to fit, never inside a surrogate pair.
void copy_tip(const std::string& text, wchar_t (&tip)[128]) {
    std::wstring wide = widen(text);
    size_t n = std::min(wide.size(), std::size(tip) - 1);
    if (n > 0 && n < wide.size() && wide[n - 1] >= 0xD800 && wide[n - 1] <= 0xDBFF) --n;
    wide.copy(tip, n);
    tip[n] = L'\0';
}

}  // namespace

class TrayIcons::Presence final : public TrayPresence {
public:
    Presence(TrayIcons& owner, TrayIcon& icon, UINT id) : owner_(&owner), icon_(icon), id_(id) {
        owner.live_[id] = this;
    }
    ~Presence() override {
        if (owner_ == nullptr) return;
        if (added_) notify(NIM_DELETE);
        owner_->live_.erase(id_);
    }
    Presence(const Presence&) = delete;
    Presence& operator=(const Presence&) = delete;

    // Adds the icon and asks for version 4 callbacks; false when the taskbar
    // refuses (none is running).
    bool add() {
        added_ = notify(NIM_ADD);
        if (!added_) return false;
        NOTIFYICONDATAW data = base();
        data.uVersion = NOTIFYICON_VERSION_4;
        Shell_NotifyIconW(NIM_SETVERSION, &data);
        return true;
    }
    void update() override { notify(NIM_MODIFY); }
    // The owner goes first: the icon is taken away by it.
    void detach() {
        if (added_) notify(NIM_DELETE);
        owner_ = nullptr;
    }
    TrayIcon& icon() { return icon_; }

private:
    NOTIFYICONDATAW base() const {
        NOTIFYICONDATAW data{};
        data.cbSize = sizeof data;
        data.hWnd = owner_->window_;
        data.uID = id_;
        return data;
    }

    bool notify(DWORD what) {
        NOTIFYICONDATAW data = base();
        IconHandle made;
        if (what != NIM_DELETE) {
            data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_STATE | NIF_SHOWTIP;
            data.uCallbackMessage = kTrayMessage;
            made = make_icon();
            data.hIcon = made.get();  // none: an empty icon (the program loads no icon resource)
            // No title line in the notification area: the title stands in
            // for a missing tooltip.
            copy_tip(icon_.tooltip.empty() ? icon_.title : icon_.tooltip, data.szTip);
            data.dwState = icon_.visible ? 0 : NIS_HIDDEN;
            data.dwStateMask = NIS_HIDDEN;
        }
        const bool ok = Shell_NotifyIconW(what, &data) != FALSE;
        // The taskbar keeps its own copy; ours may go once it has answered.
        if (ok && made) handle_ = std::move(made);
        return ok;
    }

    IconHandle make_icon() const {
        if (icon_.icon) return create_icon(Icon{icon_.icon->rgba, icon_.icon->width, icon_.icon->height});
        const auto& fallback = owner_->backend_.shell().context.default_icon();
        return fallback ? create_icon(*fallback) : nullptr;
    }

    TrayIcons* owner_;
    TrayIcon& icon_;
    UINT id_;
    bool added_ = false;
    IconHandle handle_;  // the picture last handed to the taskbar
};

TrayIcons::~TrayIcons() {
    for (auto& [id, presence] : live_) presence->detach();
    live_.clear();
    if (window_ != nullptr) DestroyWindow(window_);
}

Result<void> TrayIcons::make_window() {
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = window_proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = kTrayClass;
        return RegisterClassExW(&wc) != 0;
    }();
    if (!registered)
        return fail("cannot register the tray window: " + os::error_text(static_cast<int>(GetLastError())));
    window_ = CreateWindowExW(0, kTrayClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, GetModuleHandleW(nullptr),
                              this);
    if (window_ == nullptr)
        return fail("cannot create the tray window: " + os::error_text(static_cast<int>(GetLastError())));
    taskbar_created_ = RegisterWindowMessageW(L"TaskbarCreated");
    // An elevated process still hears from a restarted Explorer.
    ChangeWindowMessageFilterEx(window_, taskbar_created_, MSGFLT_ALLOW, nullptr);
    return {};
}

Result<std::unique_ptr<TrayPresence>> TrayIcons::show(TrayIcon& icon) {
    if (window_ == nullptr)
        if (auto made = make_window(); !made) return Error{made.error()};
    auto presence = std::make_unique<Presence>(*this, icon, next_id_++);
    if (!presence->add()) return fail("the desktop has no notification area: the taskbar did not take the icon");
    return std::unique_ptr<TrayPresence>(std::move(presence));
}

LRESULT CALLBACK TrayIcons::window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lp);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return DefWindowProcW(hwnd, msg, wp, lp);
    }
    auto* self = reinterpret_cast<TrayIcons*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(hwnd, msg, wp, lp);
    if (msg == kTrayMessage) {
        self->backend_.guard([&] { self->callback(HIWORD(lp), wp, lp); });
        return 0;
    }
    if (msg == self->taskbar_created_ && msg != 0) {
        // Explorer started again: its notification area is empty.
        for (auto& [id, presence] : self->live_) presence->add();
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

void TrayIcons::callback(UINT id, WPARAM wp, LPARAM lp) {
    auto it = live_.find(id);
    if (it == live_.end()) return;
    TrayIcon& icon = it->second->icon();
    const POINT at{static_cast<short>(LOWORD(wp)), static_cast<short>(HIWORD(wp))};
    const auto emit = [&](const char* type, const char* button) {
        backend_.events().emit_to(
            icon.window, "vireo://tray",
            Json{{"id", icon.id}, {"type", type}, {"button", button}, {"position", {{"x", at.x}, {"y", at.y}}}});
    };
    bool menu = false;
    switch (LOWORD(lp)) {
    case NIN_SELECT:
    case NIN_KEYSELECT:
        emit("click", "left");
        menu = icon.menu_on_left_click;
        break;
    case WM_CONTEXTMENU:
        emit("click", "right");
        menu = true;
        break;
    case WM_LBUTTONDBLCLK: emit("double-click", "left"); break;
    case WM_MBUTTONUP: emit("click", "middle"); break;
    default: return;
    }
    if (!menu || !icon.menu) return;
    // Copies: the icon may be removed while its menu is open.
    const std::shared_ptr<Menu> model = icon.menu;
    const std::string window = icon.window;
    SetForegroundWindow(window_);
    menus_.track(window_, model, window, at);
    PostMessageW(window_, WM_NULL, 0, 0);
}

}  // namespace vireo::win32
