// The GTK backend's MenuSystem: menu bars packed at the top of a window's
// content box, popup menus, and (through tray.hpp) tray icons.
#pragma once

#include <gtk/gtk.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/host/menu_system.hpp"
#include "ptr.hpp"
#include "tray.hpp"

namespace vireo::gtk {

class Backend;
struct Window;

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

    // A window opened (it gets the app menu) or is being destroyed.
    void window_opened(Window& window);
    void window_closed(std::string_view label);

private:
    // A menu bar in one window, with the accelerator group its items use.
    struct Bar {
        Bar() = default;
        Bar(Bar&&) noexcept = default;
        Bar& operator=(Bar&& other) noexcept;  // the bar it held goes
        ~Bar();
        std::weak_ptr<Menu> menu;
        const Menu* key = nullptr;
        ObjectPtr<GtkWidget> window;
        ObjectPtr<GtkWidget> widget;
        ObjectPtr<GtkAccelGroup> accel;
    };
    struct Popup {
        Popup() = default;
        Popup(Popup&&) noexcept = default;
        Popup& operator=(Popup&& other) noexcept;  // the menu it held goes
        ~Popup();
        const Menu* key = nullptr;
        ObjectPtr<GtkWidget> widget;
    };

    void build_bar(Bar& bar, std::string_view label, Window& window);

    Backend& backend_;
    std::map<std::string, Bar, std::less<>> bars_;  // by window label
    std::vector<Popup> popups_;
    std::weak_ptr<Menu> app_menu_;
    StatusItems tray_;
};

// An item was chosen in window `window` (a check item now `checked`): its
// event goes to the window's pages, or the shell performs a predefined item.
void item_chosen(Backend& backend, const std::shared_ptr<Menu>& menu, MenuItem& item, std::string_view window,
                 bool checked);

// The GDK key and modifiers of an accelerator; key 0 when GDK has none.
std::pair<guint, GdkModifierType> gdk_accelerator(const Accelerator& accelerator);

}  // namespace vireo::gtk
