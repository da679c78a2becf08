// Tray icons on Linux: each icon a StatusNotifierItem with a dbusmenu
// object for its menu, on its own connection to the session bus.
#pragma once

#include <memory>

#include "core/host/menu_system.hpp"

namespace vireo::gtk {

class Backend;

class StatusItems {
public:
    explicit StatusItems(Backend& backend);
    ~StatusItems();
    StatusItems(const StatusItems&) = delete;
    StatusItems& operator=(const StatusItems&) = delete;

    // Registers `icon` with the desktop's StatusNotifierWatcher, and again
    // whenever the watcher comes back; an error when there is none.
    Result<std::unique_ptr<TrayPresence>> show(TrayIcon& icon);
    // The menu of some icons changed: their hosts are told.
    void menu_changed(const Menu& menu);

    struct Item;

private:
    Backend& backend_;
    std::vector<Item*> items_;  // live ones; each removes itself
    uint64_t next_ = 1;
};

}  // namespace vireo::gtk
