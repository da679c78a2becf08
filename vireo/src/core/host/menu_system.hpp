// What the `menu` and `tray` command groups ask of a backend: show a menu
// as a window's menu bar or as a popup, and show tray icons. The model stays
// in the core; a backend only shows it and reports what the person chose
// (events "vireo://menu" and "vireo://tray" to the owning window's label).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/models/menu_model.hpp"

namespace vireo {

struct TrayIcon;

// A tray icon as the platform shows it; gone with its TrayIcon.
class TrayPresence {
public:
    virtual ~TrayPresence() = default;
    // The icon's fields (or its menu's items) changed.
    virtual void update() = 0;
};

// A notification-area icon: a resource of the window that made it.
struct TrayIcon final : Resource {
    std::string id;
    std::string window;                 // whose label its events go to
    std::shared_ptr<const Image> icon;  // none: the default window icon
    std::shared_ptr<Menu> menu;
    std::string tooltip;
    std::string title;
    bool visible = true;
    bool menu_on_left_click = true;
    bool icon_as_template = false;           // macOS only; kept
    std::string temp_dir;                    // where icon files would go; kept
    std::unique_ptr<TrayPresence> presence;  // last: goes first
};

class MenuSystem {
public:
    virtual ~MenuSystem() = default;
    // Shows `menu` as the menu bar of window `label`, replacing its bar.
    virtual Result<void> set_window_menu(std::string_view label, const std::shared_ptr<Menu>& menu) = 0;
    // As the menu bar of every window, those opened later too.
    virtual Result<void> set_app_menu(const std::shared_ptr<Menu>& menu) = 0;
    // Pops `menu` up over window `label` at `at` (physical pixels in its
    // client area), or at the pointer.
    virtual Result<void> popup(std::string_view label, const std::shared_ptr<Menu>& menu,
                               std::optional<std::pair<double, double>> at) = 0;
    // The menu's items changed: whatever shows it shows them anew.
    virtual void menu_changed(const Menu& menu) = 0;
    // The menu was freed: whatever shows it goes.
    virtual void menu_gone(const Menu* menu) = 0;
    // Puts `icon` in the notification area (kept in icon.presence), or says
    // why it cannot.
    virtual Result<std::unique_ptr<TrayPresence>> show_tray(TrayIcon& icon) = 0;
};

// The backend's menu system, set once the backend exists (none: menus are
// not available on this platform yet).
struct MenuSystemSlot {
    MenuSystem* system = nullptr;
};

}  // namespace vireo
