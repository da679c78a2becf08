// What a person does with the program's menus and keyboard, for the
// scenario: the window's menu bar read back as text and an item chosen from
// it, a popup menu answered with the keyboard, and accelerator keys pressed
// in the view.
#include <algorithm>
#include <cctype>
#include <chrono>

#include "standin.hpp"

namespace standin {
namespace {

std::wstring item_text(HMENU menu, int index) {
    const int n = GetMenuStringW(menu, static_cast<UINT>(index), nullptr, 0, MF_BYPOSITION);
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    GetMenuStringW(menu, static_cast<UINT>(index), text.data(), n + 1, MF_BYPOSITION);
    text.resize(static_cast<size_t>(n));
    return text;
}

MENUITEMINFOW item_info(HMENU menu, int index) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_SUBMENU | MIIM_ID;
    if (!GetMenuItemInfoW(menu, static_cast<UINT>(index), TRUE, &info))
        violation("GetMenuItemInfoW failed on item " + std::to_string(index));
    return info;
}

// Whether `name` (a scenario's word) names this item: its text before any
// tab, with or without the & marks.
bool names(const std::wstring& text, const std::string& name) {
    const std::wstring label = text.substr(0, text.find(L'\t'));
    std::wstring plain;
    for (size_t i = 0; i < label.size(); ++i) {
        if (label[i] == L'&' && i + 1 < label.size()) ++i;
        plain += label[i];
    }
    const std::wstring wanted = widen(name);
    return label == wanted || plain == wanted;
}

// The item named `name` in `menu` (separators never match), or -1.
int find_item(HMENU menu, const std::string& name) {
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i)
        if ((item_info(menu, i).fType & MFT_SEPARATOR) == 0 && names(item_text(menu, i), name)) return i;
    return -1;
}

std::vector<std::string> split(const std::string& text, char mark) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, from)) {
        parts.push_back(text.substr(from, at - from));
        from = at + 1;
    }
    parts.push_back(text.substr(from));
    return parts;
}

// Follows a path of item names from `menu`: the menus passed through (the
// last one holds the item) and the item's position in each. Empty if some
// name is missing.
struct Route {
    std::vector<HMENU> menus;
    std::vector<int> positions;
};
Route find_route(HMENU menu, const std::string& path) {
    Route route;
    for (const std::string& name : split(path, '/')) {
        if (menu == nullptr) return {};
        const int at = find_item(menu, name);
        if (at < 0) return {};
        route.menus.push_back(menu);
        route.positions.push_back(at);
        menu = item_info(menu, at).hSubMenu;
    }
    return route;
}

// Refuses an item a person could not choose: a submenu or a disabled one.
MENUITEMINFOW choosable(const Route& route, const std::string& path) {
    const MENUITEMINFOW info = item_info(route.menus.back(), route.positions.back());
    if (info.hSubMenu != nullptr) violation("menu item " + path + " opens a submenu; name an item inside it");
    if ((info.fState & MFS_DISABLED) != 0) violation("menu item " + path + " is disabled: it cannot be chosen");
    return info;
}

// A key pressed and released, as the keyboard driver queues them (repeat
// count 1, the key's scan code; the menu loop translates Return into the
// character it acts on).
void post_key(HWND to, UINT key) {
    const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC)) << 16;
    PostMessageW(to, WM_KEYDOWN, key, scan | 1);
    PostMessageW(to, WM_KEYUP, key, scan | 1 | (LPARAM(3) << 30));
}

std::vector<HWND> popup_windows() {
    std::vector<HWND> found;
    EnumWindows(
        [](HWND window, LPARAM out) -> BOOL {
            wchar_t name[16] = {};
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (process == GetCurrentProcessId() && IsWindowVisible(window) && GetClassNameW(window, name, 16) > 0 &&
                std::wstring_view(name) == L"#32768")
                reinterpret_cast<std::vector<HWND>*>(out)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

HMENU popup_menu(HWND window) { return reinterpret_cast<HMENU>(SendMessageW(window, MN_GETHMENU, 0, 0)); }

HWND popup_showing(HMENU menu) {
    for (HWND window : popup_windows())
        if (popup_menu(window) == menu) return window;
    return nullptr;
}

int highlighted(HMENU menu) {
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i)
        if ((GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_HILITE) != 0) return i;
    return -1;
}

// The popup step in progress (one at a time): the menu found, the route to
// the item, how far along it, and what the last key posted is awaited to do.
struct Popup {
    size_t step = SIZE_MAX;
    HMENU root = nullptr;
    Route route;
    size_t depth = 0;
    int moved_from = -2;                           // the highlight when the last Down was posted
    std::chrono::steady_clock::time_point key_at;  // and when
    bool opening = false;                          // a Right was posted, until the submenu shows
    bool closing = false;                          // Return or Escape was posted, until the menu goes
} popup;

UINT key_code(const std::string& name) {
    static const std::pair<const char*, UINT> named[] = {
        {"enter", VK_RETURN},   {"escape", VK_ESCAPE}, {"space", VK_SPACE},   {"tab", VK_TAB},
        {"backspace", VK_BACK}, {"delete", VK_DELETE}, {"insert", VK_INSERT}, {"home", VK_HOME},
        {"end", VK_END},        {"pageup", VK_PRIOR},  {"pagedown", VK_NEXT}, {"up", VK_UP},
        {"down", VK_DOWN},      {"left", VK_LEFT},     {"right", VK_RIGHT},   {"plus", VK_OEM_PLUS},
    };
    std::string lower;
    for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& [text, code] : named)
        if (lower == text) return code;
    if (lower.size() >= 2 && lower[0] == 'f' && lower.find_first_not_of("0123456789", 1) == std::string::npos) {
        const int n = std::stoi(lower.substr(1));
        if (n >= 1 && n <= 24) return static_cast<UINT>(VK_F1 + n - 1);
    }
    if (name.size() == 1) {
        const unsigned char c = static_cast<unsigned char>(name[0]);
        if (std::isalnum(c)) return static_cast<UINT>(std::toupper(c));
        // Punctuation: the key that types it on this keyboard layout.
        const SHORT scan = VkKeyScanW(static_cast<wchar_t>(c));
        if (scan != -1) return static_cast<UINT>(scan & 0xff);
    }
    violation("unknown key " + name);
}

}  // namespace

std::string serialise_menu(HMENU menu) {
    std::string out;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        if (i > 0) out += '|';
        const MENUITEMINFOW info = item_info(menu, i);
        if ((info.fType & MFT_SEPARATOR) != 0) {
            out += '-';
            continue;
        }
        if ((info.fState & MFS_CHECKED) != 0) out += '*';
        if ((info.fState & MFS_DISABLED) != 0) out += '~';
        for (char c : narrow(item_text(menu, i))) out += c == '\t' ? std::string("\\t") : std::string(1, c);
        if (info.hSubMenu != nullptr) {
            out += '[';
            out += serialise_menu(info.hSubMenu);
            out += ']';
        }
    }
    return out;
}

std::string menu_bar() {
    HMENU bar = GetMenu(parent_window());
    return bar == nullptr ? "none" : serialise_menu(bar);
}

// What the system does once a person chose the item: WM_COMMAND with the
// item's id, posted to the window.
void choose_menu_item(const std::string& path) {
    HMENU bar = GetMenu(parent_window());
    const Route route = bar == nullptr ? Route{} : find_route(bar, path);
    if (route.menus.empty()) violation("no menu item " + path + " in the window's menu bar: " + menu_bar());
    const MENUITEMINFOW info = choosable(route, path);
    PostMessageW(parent_window(), WM_COMMAND, MAKEWPARAM(info.wID, 0), 0);
}

// One look at the popup menu. A person's keys are posted to the thread's
// queue, where the menu's modal loop takes them (it dispatches the
// stand-in's own queued steps meanwhile): Down until the item is
// highlighted, Right into a submenu, then Return; Escape for "-". The
// highlight is read back before each key, and a Down that shows no effect
// within 300 ms is sent again (a pointer move under the menu can undo one).
// Keys rather than a posted WM_COMMAND, so the choice goes through the
// menu's own ending (TrackPopupMenu's return value with TPM_RETURNCMD).
PopupProgress popup_step(size_t step, const std::string& text) {
    if (popup.step != step) {
        popup = Popup{};
        popup.step = step;
    }
    const auto windows = popup_windows();
    if (popup.root == nullptr) {
        if (windows.empty()) return {false, "no popup menu shown"};
        popup.root = popup_menu(windows.front());
        log("popup: " + serialise_menu(popup.root));
        if (text == "-") {
            post_key(windows.front(), VK_ESCAPE);
            popup.closing = true;
        } else {
            popup.route = find_route(popup.root, text);
            if (popup.route.menus.empty())
                violation("no item " + text + " in the popup menu: " + serialise_menu(popup.root));
            choosable(popup.route, text);
        }
    }
    // Only one menu is tracked at a time (a second TrackPopupMenu fails on
    // Windows while one is open); the keys would go to the wrong one.
    for (HWND window : windows) {
        HMENU shown = popup_menu(window);
        if (shown != popup.root &&
            std::find(popup.route.menus.begin(), popup.route.menus.end(), shown) == popup.route.menus.end())
            violation("a second popup menu shown while one is open: " + serialise_menu(shown));
    }
    if (popup.closing)
        return popup_showing(popup.root) == nullptr ? PopupProgress{true, ""}
                                                    : PopupProgress{false, "the popup menu to close"};
    HMENU menu = popup.route.menus[popup.depth];
    HWND window = popup_showing(menu);
    if (window == nullptr && popup.opening) return {false, "the submenu on the way to " + text + " to show"};
    if (window == nullptr) violation("the popup menu closed before " + text + " was chosen");
    popup.opening = false;
    const int target = popup.route.positions[popup.depth];
    const int now = highlighted(menu);
    const auto time = std::chrono::steady_clock::now();
    if (now == target) {
        popup.moved_from = -2;
        if (popup.depth + 1 == popup.route.menus.size()) {
            post_key(window, VK_RETURN);
            popup.closing = true;
        } else {
            post_key(window, VK_RIGHT);
            ++popup.depth;
            popup.opening = true;
        }
    } else if (now != popup.moved_from || time - popup.key_at > std::chrono::milliseconds(300)) {
        post_key(window, VK_DOWN);
        popup.moved_from = now;
        popup.key_at = time;
    }
    return {false, "item " + std::to_string(target) + " highlighted (item " + std::to_string(now) + " is)"};
}

// The modifiers are held in the thread's keyboard state while the handlers
// run (GetKeyState reads it), as they would be during the press. A press
// with Alt, or F10, is a system key, as the runtime reports it.
void press_key(const std::string& accelerator) {
    // The key is after the last +, or is that + itself ("Ctrl++").
    size_t at = accelerator.size() >= 2 && accelerator.ends_with("++") ? accelerator.size() - 2
                                                                       : accelerator.rfind('+');
    if (at == std::string::npos) at = 0;
    const std::string modifiers = accelerator.substr(0, at);
    const std::string name = accelerator.substr(at == 0 ? 0 : at + 1);
    const UINT key = key_code(name);
    BYTE saved[256], state[256];
    GetKeyboardState(saved);
    std::copy(std::begin(saved), std::end(saved), std::begin(state));
    for (UINT k : {VK_CONTROL, VK_LCONTROL, VK_RCONTROL, VK_SHIFT, VK_LSHIFT, VK_RSHIFT, VK_MENU, VK_LMENU, VK_RMENU})
        state[k] = 0;
    bool alt = false;
    for (const std::string& m : modifiers.empty() ? std::vector<std::string>{} : split(modifiers, '+')) {
        if (m == "Ctrl" || m == "Control" || m == "CmdOrCtrl") state[VK_CONTROL] = state[VK_LCONTROL] = 0x80;
        else if (m == "Shift") state[VK_SHIFT] = state[VK_LSHIFT] = 0x80;
        else if (m == "Alt") {
            state[VK_MENU] = state[VK_LMENU] = 0x80;
            alt = true;
        } else violation("unknown modifier " + m + " in key " + accelerator);
    }
    state[key] = 0x80;
    SetKeyboardState(state);
    const bool handled = fire_key(
        alt || key == VK_F10 ? COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN : COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, key);
    SetKeyboardState(saved);
    log("AcceleratorKeyPressed " + std::to_string(key) + " handled=" + (handled ? "1" : "0"));
}

}  // namespace standin
