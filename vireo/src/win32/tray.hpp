// Tray icons on Windows: Shell_NotifyIconW icons whose callback messages go
// to one hidden top-level window (top-level so that Explorer's
// "TaskbarCreated" broadcast reaches it and the icons are added again).
#pragma once

#include <windows.h>

#include <map>
#include <memory>

#include "core/host/menu_system.hpp"

namespace vireo::win32 {

class Backend;
class Menus;

class TrayIcons {
public:
    TrayIcons(Backend& backend, Menus& menus) : backend_(backend), menus_(menus) {}
    ~TrayIcons();
    TrayIcons(const TrayIcons&) = delete;
    TrayIcons& operator=(const TrayIcons&) = delete;

    // Adds `icon` to the notification area; an error when the taskbar does
    // not take it.
    Result<std::unique_ptr<TrayPresence>> show(TrayIcon& icon);

    class Presence;

private:
    static LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    Result<void> make_window();
    void callback(UINT id, WPARAM wp, LPARAM lp);

    Backend& backend_;
    Menus& menus_;
    HWND window_ = nullptr;           // made with the first icon, destroyed last
    UINT taskbar_created_ = 0;        // Explorer's "TaskbarCreated" message
    std::map<UINT, Presence*> live_;  // by icon id; each removes itself
    UINT next_id_ = 1;
};

}  // namespace vireo::win32
