// Native objects that pages hold by id (images, menus, tray icons): one table per
// window, ids never reused within a run, closed by `resources|close`.
// Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vireo/result.hpp"

namespace vireo {

class Resource {
public:
    virtual ~Resource() = default;
};

// An image as straight-alpha RGBA, top row first.
struct Image final : Resource {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;
};

using ResourceId = uint64_t;

class ResourceTable {
public:
    ResourceId add(const std::string& window, std::shared_ptr<Resource> resource);
    // The resource `id` of `window`, or an error naming the id.
    Result<std::shared_ptr<Resource>> get(const std::string& window, ResourceId id) const;
    Result<void> close(const std::string& window, ResourceId id);
    // Frees every resource of `window` (it closed) / of every window.
    void close_window(std::string_view window);
    void clear();

private:
    ResourceId next_ = 1;
    std::map<std::string, std::map<ResourceId, std::shared_ptr<Resource>>, std::less<>> windows_;
};

}  // namespace vireo
