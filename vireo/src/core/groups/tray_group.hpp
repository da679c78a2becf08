// The built-in `tray` command group: notification-area icons, each a
// resource of the calling window with an id of the page's choosing.
#pragma once

#include <map>

#include "core/host/menu_system.hpp"
#include "core/models/resources.hpp"
#include "vireo/plugin.hpp"

namespace vireo {

class TrayGroup final : public Plugin {
public:
    TrayGroup(ResourceTable& resources, const MenuSystemSlot& slot) : resources_(resources), slot_(slot) {}
    std::string_view name() const override { return "tray"; }
    bool handle(std::string_view command, Invoke& call, const CommandEnv& env) override;

private:
    struct Entry {
        std::string window;
        ResourceId rid = 0;
        std::weak_ptr<TrayIcon> icon;
    };
    // The live icon `id`, or null (an icon closed with `resources|close` is gone).
    const Entry* live(std::string_view id);

    ResourceTable& resources_;
    const MenuSystemSlot& slot_;
    std::map<std::string, Entry, std::less<>> by_id_;
    uint64_t next_id_ = 1;
};

}  // namespace vireo
