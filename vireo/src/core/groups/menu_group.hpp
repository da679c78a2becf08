// The built-in `menu` command group: menus as resources of the calling
// window, their items, and showing them through the backend's MenuSystem.
#pragma once

#include "core/menu_system.hpp"
#include "core/resources.hpp"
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

// The menu `rid` of `window`, or an error naming the id.
Result<std::shared_ptr<Menu>> menu_resource(const ResourceTable& resources, const std::string& window, uint64_t rid);
// The image `rid` of `window`, or an error naming the id.
Result<std::shared_ptr<const Image>> image_resource(const ResourceTable& resources, const std::string& window,
                                                    uint64_t rid);

}  // namespace vireo
