// The Win32 backend's MenuSystem: a window's menu bar is its HMENU (with an
// accelerator table beside it), popups are TrackPopupMenuEx menus, and tray
// icons live in tray.hpp. Every native menu is built anew from the core's
// model; its items get command ids that WM_COMMAND brings back.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/host/menu_system.hpp"
#include "tray.hpp"

namespace vireo::win32 {

class Backend;

class Menus final : public MenuSystem {
public:
    explicit Menus(Backend& backend);  // puts itself in the shell's slot
    ~Menus() override;
    Menus(const Menus&) = delete;
    Menus& operator=(const Menus&) = delete;

    Result<void> set_window_menu(std::string_view label, const std::shared_ptr<Menu>& menu) override;
    Result<void> set_app_menu(const std::shared_ptr<Menu>& menu) override;
    Result<void> popup(std::string_view label, const std::shared_ptr<Menu>& menu,
                       std::optional<std::pair<double, double>> at) override;
    void menu_changed(const Menu& menu) override;
    void menu_gone(const Menu* menu) override;
    Result<std::unique_ptr<TrayPresence>> show_tray(TrayIcon& icon) override;

    // A window opened (it gets the app menu) or is being destroyed (its bar
    // is taken off first: the system would destroy it with the window).
    void window_opened(std::string_view label, HWND hwnd);
    void window_closed(HWND hwnd);

    // WM_COMMAND `id` (a menu item or an accelerator) in window `hwnd`:
    // true when it was one of ours.
    bool command(HWND hwnd, UINT id);
    // The accelerator table of the menu bar of `hwnd`'s top-level window,
    // for the message loop; null when it has none.
    HACCEL accelerators(HWND hwnd) const;
    // A key the browser view reports for window `hwnd`: when it is one of
    // the bar's accelerators, its command is posted and true answered.
    bool accelerator_key(HWND hwnd, UINT virtual_key, bool ctrl, bool shift, bool alt);
    // Shows `menu` at `at` (screen pixels) over `owner` until the person
    // chooses or dismisses; a chosen item goes to window `label`.
    void track(HWND owner, const std::shared_ptr<Menu>& menu, const std::string& label, POINT at);

private:
    // One native menu and what it holds: command ids, icon bitmaps and the
    // accelerators of its items. Destroying it frees all of them.
    class Native;
    struct Target {
        std::weak_ptr<Menu> menu;
        std::string id;
        std::string window;
    };
    struct Bar;

    std::unique_ptr<Native> build(const std::shared_ptr<Menu>& menu, const std::string& window, bool bar);
    Result<void> show_bar(HWND hwnd, const std::string& label, const std::shared_ptr<Menu>& menu);
    // By value: rebuilding a menu drops the targets of its old items.
    void choose(Target target);
    UINT allocate(Target target);
    void release(UINT id) { targets_.erase(id); }

    Backend& backend_;
    std::map<UINT, Target> targets_;  // by command id, for every native menu
    UINT next_id_ = 1;
    bool tracking_ = false;  // a popup menu is open
    std::map<HWND, std::unique_ptr<Bar>> bars_;
    std::weak_ptr<Menu> app_menu_;
    TrayIcons tray_;
};

}  // namespace vireo::win32
