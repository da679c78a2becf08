// Menus on Win32: the core's menu model built as HMENUs. A window's bar is
// set with SetMenu and its accelerators go into an accelerator table for the
// message loop; keys typed into the page reach us through the view's
// AcceleratorKeyPressed (accelerator_key below), since the browser's own
// windows get them first. A chosen item becomes the event "vireo://menu"
// {id, checked?} to its window, or the shell's own action for predefined
// items.
//   https://learn.microsoft.com/windows/win32/menurc/using-menus
//   https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-trackpopupmenuex
#include "menu.hpp"

#include "core/host/os.hpp"
#include "../os/windows/text.hpp"
#include "backend.hpp"
#include "menu_keys.hpp"

namespace vireo::win32 {
namespace {

// Command ids stay below the system's SC_* range and fit WM_COMMAND's word.
constexpr UINT kFirstCommand = 1;
constexpr UINT kLastCommand = 0xEFFF;

struct BitmapDeleter {
    void operator()(HBITMAP bitmap) const noexcept { DeleteObject(bitmap); }
};
using BitmapHandle = std::unique_ptr<std::remove_pointer_t<HBITMAP>, BitmapDeleter>;

struct AccelDeleter {
    void operator()(HACCEL table) const noexcept { DestroyAcceleratorTable(table); }
};
using AccelHandle = std::unique_ptr<std::remove_pointer_t<HACCEL>, AccelDeleter>;

Window* window_labelled(Backend& backend, std::string_view label) {
    return backend.find_window_if<Window>([&](const Window& w) { return w.label == label; });
}

// A 32-bit premultiplied bitmap of `image` at the small-icon size, for an
// icon item (nearest pixel: menu icons are small and drawn as they come).
BitmapHandle menu_bitmap(const Image& image) {
    if (image.width == 0 || image.height == 0) return nullptr;
    const int size = GetSystemMetrics(SM_CXSMICON);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = size;
    info.bmiHeader.biHeight = -size;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    BitmapHandle bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap || bits == nullptr) return nullptr;
    auto* out = static_cast<uint8_t*>(bits);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const size_t sx = static_cast<size_t>(x) * image.width / static_cast<size_t>(size);
            const size_t sy = static_cast<size_t>(y) * image.height / static_cast<size_t>(size);
            const uint8_t* p = &image.rgba[(sy * image.width + sx) * 4];
            uint8_t* q = &out[(static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)) * 4];
            const unsigned alpha = p[3];
            q[0] = static_cast<uint8_t>(p[2] * alpha / 255);
            q[1] = static_cast<uint8_t>(p[1] * alpha / 255);
            q[2] = static_cast<uint8_t>(p[0] * alpha / 255);
            q[3] = static_cast<uint8_t>(alpha);
        }
    }
    return bitmap;
}

// Ctrl and a letter, typed into the view: the engine performs its own edit
// commands for these keys, as it does when the person types them.
void send_ctrl_key(WORD key) {
    INPUT keys[4]{};
    const WORD order[4][2] = {{VK_CONTROL, 0}, {key, 0}, {key, KEYEVENTF_KEYUP}, {VK_CONTROL, KEYEVENTF_KEYUP}};
    for (size_t i = 0; i < 4; ++i) {
        keys[i].type = INPUT_KEYBOARD;
        keys[i].ki.wVk = order[i][0];
        keys[i].ki.dwFlags = order[i][1];
    }
    SendInput(4, keys, sizeof(INPUT));
}

void perform(Backend& backend, std::string_view label, Predefined action) {
    Window* w = window_labelled(backend, label);
    if (w == nullptr) return;
    const auto edit = [&](WORD key) {
        if (w->view) w->view->focus();
        send_ctrl_key(key);
    };
    switch (action) {
    case Predefined::copy: return edit('C');
    case Predefined::cut: return edit('X');
    case Predefined::paste: return edit('V');
    case Predefined::select_all: return edit('A');
    case Predefined::undo: return edit('Z');
    case Predefined::redo: return edit('Y');
    case Predefined::minimize: ShowWindow(w->hwnd, SW_MINIMIZE); return;
    case Predefined::maximize: ShowWindow(w->hwnd, IsZoomed(w->hwnd) ? SW_RESTORE : SW_MAXIMIZE); return;
    case Predefined::close_window: PostMessageW(w->hwnd, WM_CLOSE, 0, 0); return;
    case Predefined::quit:
        // Each window is asked to close, as its close button would.
        for (const std::string& other : backend.window_labels())
            if (Window* each = window_labelled(backend, other)) PostMessageW(each->hwnd, WM_CLOSE, 0, 0);
        return;
    case Predefined::about: {
        const Config& config = backend.shell().context.config();
        const std::string name = config.product_name.value_or(w->config->title);
        const std::string text = name + (config.version ? " " + *config.version : std::string());
        MessageBoxW(w->hwnd, widen(text).c_str(), widen("About " + name).c_str(), MB_OK | MB_ICONINFORMATION);
        return;
    }
    }
}

// The edit keys the engine handles itself: not taken from it as accelerators.
bool engine_key(const MenuItem& item) {
    if (item.kind != ItemKind::predefined) return false;
    switch (item.predefined) {
    case Predefined::copy:
    case Predefined::cut:
    case Predefined::paste:
    case Predefined::select_all:
    case Predefined::undo:
    case Predefined::redo: return true;
    default: return false;
    }
}

}  // namespace

class Menus::Native {
public:
    Native(Menus& owner, HMENU root) : owner_(owner), root_(root) {}
    ~Native() {
        if (root_ != nullptr) DestroyMenu(root_);  // its submenus with it
        for (UINT id : ids_) owner_.release(id);
    }
    Native(const Native&) = delete;
    Native& operator=(const Native&) = delete;

    HMENU root() const { return root_; }
    const std::vector<ACCEL>& accelerators() const { return accels_; }

    void fill(HMENU menu, const std::vector<MenuItem>& items, const std::shared_ptr<Menu>& model,
              const std::string& window) {
        for (const MenuItem& item : items) {
            if (item.kind == ItemKind::separator) {
                AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
                continue;
            }
            // "&" marks the mnemonic in Win32 menus as in the model.
            std::wstring text = widen(item.text);
            if (item.accelerator && item.kind != ItemKind::submenu)
                text += L"\t" + widen(accelerator_text(*item.accelerator));
            UINT flags = MF_STRING | (item.enabled ? MF_ENABLED : MF_GRAYED);
            if (item.kind == ItemKind::submenu) {
                HMENU sub = CreatePopupMenu();
                fill(sub, item.items, model, window);
                AppendMenuW(menu, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), text.c_str());
                continue;
            }
            const UINT id = owner_.allocate(Target{model, item.id, window});
            if (id == 0) continue;  // every id in use: the item cannot be shown
            ids_.push_back(id);
            if (item.kind == ItemKind::check && item.checked) flags |= MF_CHECKED;
            AppendMenuW(menu, flags, id, text.c_str());
            if (item.kind == ItemKind::icon && item.icon) {
                if (BitmapHandle bitmap = menu_bitmap(*item.icon)) {
                    MENUITEMINFOW info{};
                    info.cbSize = sizeof info;
                    info.fMask = MIIM_BITMAP;
                    info.hbmpItem = bitmap.get();
                    SetMenuItemInfoW(menu, id, FALSE, &info);
                    bitmaps_.push_back(std::move(bitmap));
                }
            }
            if (item.accelerator && !engine_key(item))
                if (auto accel = native_accelerator(*item.accelerator, static_cast<WORD>(id)))
                    accels_.push_back(*accel);
        }
    }

private:
    Menus& owner_;
    HMENU root_;
    std::vector<UINT> ids_;
    std::vector<BitmapHandle> bitmaps_;
    std::vector<ACCEL> accels_;
};

// A window's menu bar: its native menu and accelerator table. Going, it
// takes the menu off the window first.
struct Menus::Bar {
    HWND hwnd = nullptr;
    std::weak_ptr<Menu> menu;
    const Menu* key = nullptr;
    std::unique_ptr<Native> native;
    AccelHandle accel;

    ~Bar() {
        if (native && IsWindow(hwnd) && GetMenu(hwnd) == native->root()) {
            SetMenu(hwnd, nullptr);
            DrawMenuBar(hwnd);
        }
    }
};

Menus::Menus(Backend& backend) : backend_(backend), tray_(backend, *this) { backend_.shell().menus.system = this; }

Menus::~Menus() { backend_.shell().menus.system = nullptr; }

UINT Menus::allocate(Target target) {
    for (UINT tries = 0; tries <= kLastCommand - kFirstCommand; ++tries) {
        const UINT id = next_id_;
        next_id_ = next_id_ == kLastCommand ? kFirstCommand : next_id_ + 1;
        if (targets_.try_emplace(id, std::move(target)).second) return id;
    }
    return 0;
}

std::unique_ptr<Menus::Native> Menus::build(const std::shared_ptr<Menu>& menu, const std::string& window, bool bar) {
    auto native = std::make_unique<Native>(*this, bar ? CreateMenu() : CreatePopupMenu());
    native->fill(native->root(), menu->items, menu, window);
    return native;
}

Result<void> Menus::show_bar(HWND hwnd, const std::string& label, const std::shared_ptr<Menu>& menu) {
    auto bar = std::make_unique<Bar>();
    bar->hwnd = hwnd;
    bar->menu = menu;
    bar->key = menu.get();
    bar->native = build(menu, label, true);
    const auto& accels = bar->native->accelerators();
    if (!accels.empty())
        bar->accel.reset(CreateAcceleratorTableW(const_cast<ACCEL*>(accels.data()), static_cast<int>(accels.size())));
    if (!SetMenu(hwnd, bar->native->root()))
        return fail("cannot set the window's menu: " + os::error_text(static_cast<int>(GetLastError())));
    DrawMenuBar(hwnd);
    bars_.insert_or_assign(hwnd, std::move(bar));  // the old bar goes, no longer on the window
    return {};
}

Result<void> Menus::set_window_menu(std::string_view label, const std::shared_ptr<Menu>& menu) {
    Window* window = window_labelled(backend_, label);
    if (window == nullptr) return fail("no window labelled `" + std::string(label) + "`");
    return show_bar(window->hwnd, window->label, menu);
}

Result<void> Menus::set_app_menu(const std::shared_ptr<Menu>& menu) {
    app_menu_ = menu;
    for (const std::string& label : backend_.window_labels())
        if (auto shown = set_window_menu(label, menu); !shown) return shown;
    return {};
}

void Menus::window_opened(std::string_view label, HWND hwnd) {
    if (auto menu = app_menu_.lock()) (void)show_bar(hwnd, std::string(label), menu);
}

void Menus::window_closed(HWND hwnd) { bars_.erase(hwnd); }

void Menus::menu_changed(const Menu& menu) {
    std::vector<HWND> showing;
    for (const auto& [hwnd, bar] : bars_)
        if (bar->key == &menu) showing.push_back(hwnd);
    for (HWND hwnd : showing) {
        auto model = bars_.at(hwnd)->menu.lock();
        Window* window = backend_.find(hwnd);
        if (model && window != nullptr) (void)show_bar(hwnd, window->label, model);
    }
}

void Menus::menu_gone(const Menu* menu) {
    std::erase_if(bars_, [&](const auto& entry) { return entry.second->key == menu; });
}

Result<void> Menus::popup(std::string_view label, const std::shared_ptr<Menu>& menu,
                          std::optional<std::pair<double, double>> at) {
    Window* window = window_labelled(backend_, label);
    if (window == nullptr) return fail("no window labelled `" + std::string(label) + "`");
    if (!IsWindowVisible(window->hwnd)) return fail("window `" + std::string(label) + "` is not shown");
    POINT point{};
    if (at) {
        point = POINT{static_cast<LONG>(at->first), static_cast<LONG>(at->second)};
        ClientToScreen(window->hwnd, &point);
    } else {
        GetCursorPos(&point);
    }
    // Shown once the command has answered: the menu runs its own loop until
    // the person chooses or dismisses it.
    backend_.post([this, hwnd = window->hwnd, weak = std::weak_ptr<Menu>(menu), label = window->label, point] {
        if (auto model = weak.lock(); model && IsWindow(hwnd)) track(hwnd, model, label, point);
    });
    return {};
}

void Menus::track(HWND owner, const std::shared_ptr<Menu>& menu, const std::string& label, POINT at) {
    // One popup at a time: clicks that arrive while a menu is open are
    // handled inside its loop, and the system shows no second one.
    if (tracking_) return;
    std::unique_ptr<Native> native = build(menu, label, false);
    const UINT align = GetSystemMetrics(SM_MENUDROPALIGNMENT) != 0 ? TPM_RIGHTALIGN : TPM_LEFTALIGN;
    tracking_ = true;
    const auto chosen = static_cast<UINT>(
        TrackPopupMenuEx(native->root(), align | TPM_RIGHTBUTTON | TPM_RETURNCMD, at.x, at.y, owner, nullptr));
    tracking_ = false;
    if (chosen == 0) return;
    if (auto it = targets_.find(chosen); it != targets_.end()) choose(it->second);
}

bool Menus::command(HWND hwnd, UINT id) {
    auto it = targets_.find(id);
    const Window* window = backend_.find(hwnd);
    // Only items shown in this window, so a stale id cannot act elsewhere.
    if (it == targets_.end() || window == nullptr || it->second.window != window->label) return false;
    choose(it->second);
    return true;
}

void Menus::choose(Target target) {
    auto menu = target.menu.lock();
    MenuItem* item = menu ? find_item(*menu, target.id) : nullptr;
    if (item == nullptr || !item->enabled) return;
    if (item->kind == ItemKind::predefined) return perform(backend_, target.window, item->predefined);
    const Json payload = choose_item(*item, !item->checked);
    // Every place showing the menu follows.
    if (item->kind == ItemKind::check) menu_changed(*menu);
    backend_.events().emit_to(target.window, "vireo://menu", payload);
}

HACCEL Menus::accelerators(HWND hwnd) const {
    if (bars_.empty()) return nullptr;
    auto it = bars_.find(GetAncestor(hwnd, GA_ROOT));
    return it == bars_.end() ? nullptr : it->second->accel.get();
}

bool Menus::accelerator_key(HWND hwnd, UINT virtual_key, bool ctrl, bool shift, bool alt) {
    auto it = bars_.find(hwnd);
    if (it == bars_.end()) return false;
    for (const ACCEL& accel : it->second->native->accelerators()) {
        if (accel.key != virtual_key || ((accel.fVirt & FCONTROL) != 0) != ctrl ||
            ((accel.fVirt & FSHIFT) != 0) != shift || ((accel.fVirt & FALT) != 0) != alt)
            continue;
        PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(accel.cmd, 1), 0);
        return true;
    }
    return false;
}

Result<std::unique_ptr<TrayPresence>> Menus::show_tray(TrayIcon& icon) { return tray_.show(icon); }

}  // namespace vireo::win32
