// The built-in `menu` command group: menus as resources of the calling
// window, their items, and showing them through the backend's MenuSystem.
#pragma once

#include "core/host/menu_system.hpp"
#include "core/models/resources.hpp"
#include "vireo/plugin.hpp"

namespace vireo {

class MenuGroup final : public Plugin {
public:
    MenuGroup(ResourceTable& resources, const MenuSystemSlot& slot) : resources_(resources), slot_(slot) {}
    std::string_view name() const override { return "menu"; }
    bool handle(std::string_view command, Invoke& call, const CommandEnv& env) override;

private:
    ResourceTable& resources_;
    const MenuSystemSlot& slot_;
};

}  // namespace vireo
