// Typed lookups in the resource table, for the groups that use one another's
// resources (a tray icon shows a menu and an image).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/models/resources.hpp"
#include "core/models/menu_model.hpp"

namespace vireo {

// The menu `rid` of `window`, or an error naming the id.
Result<std::shared_ptr<Menu>> menu_resource(const ResourceTable& resources, const std::string& window, uint64_t rid);
// The image `rid` of `window`, or an error naming the id.
Result<std::shared_ptr<const Image>> image_resource(const ResourceTable& resources, const std::string& window,
                                                    uint64_t rid);

}  // namespace vireo
