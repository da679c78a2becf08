// The per-window resource tables.
#include "core/models/resources.hpp"

namespace vireo {
namespace {

Error unknown(ResourceId id) { return fail("unknown resource id " + std::to_string(id)); }

}  // namespace

ResourceId ResourceTable::add(const std::string& window, std::shared_ptr<Resource> resource) {
    const ResourceId id = next_++;
    windows_[window].emplace(id, std::move(resource));
    return id;
}

Result<std::shared_ptr<Resource>> ResourceTable::get(const std::string& window, ResourceId id) const {
    const auto table = windows_.find(window);
    if (table == windows_.end()) return unknown(id);
    const auto it = table->second.find(id);
    if (it == table->second.end()) return unknown(id);
    return it->second;
}

Result<void> ResourceTable::close(const std::string& window, ResourceId id) {
    const auto table = windows_.find(window);
    if (table == windows_.end()) return unknown(id);
    const auto it = table->second.find(id);
    if (it == table->second.end()) return unknown(id);
    // Freed after it left the table: its destructor may reach the table.
    auto gone = std::move(it->second);
    table->second.erase(it);
    return {};
}

void ResourceTable::close_window(std::string_view window) {
    const auto table = windows_.find(window);
    if (table == windows_.end()) return;
    // Taken out first: a resource's destructor may reach the table.
    auto gone = std::move(table->second);
    windows_.erase(table);
}

void ResourceTable::clear() {
    auto gone = std::move(windows_);
    windows_.clear();
}

}  // namespace vireo
