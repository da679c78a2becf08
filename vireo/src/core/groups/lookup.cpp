// Typed lookups in the resource table (lookup.hpp).
#include "core/groups/lookup.hpp"

#include <string>

namespace vireo {

Result<std::shared_ptr<Menu>> menu_resource(const ResourceTable& resources, const std::string& window, uint64_t rid) {
    auto resource = resources.get(window, rid);
    if (!resource) return Error{resource.error()};
    // The cast gives null for a resource of another kind. The result shares ownership, so the menu
    // outlives its removal from the table for as long as a caller holds it.
    auto menu = std::dynamic_pointer_cast<Menu>(*resource);
    if (!menu) return fail("resource " + std::to_string(rid) + " is not a menu");
    return menu;
}

Result<std::shared_ptr<const Image>> image_resource(const ResourceTable& resources, const std::string& window,
                                                    uint64_t rid) {
    auto resource = resources.get(window, rid);
    if (!resource) return Error{resource.error()};
    // Cast to const, so those who share the image cannot change its pixels through this pointer.
    auto image = std::dynamic_pointer_cast<const Image>(*resource);
    if (!image) return fail("resource " + std::to_string(rid) + " is not an image");
    return image;
}

}  // namespace vireo
