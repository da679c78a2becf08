// The application context: everything fixed at build time, assembled once on
// the start-up thread, moved to the main thread and handed whole to the shell.
#pragma once

#include <optional>

#include "vireo/assets.hpp"
#include "vireo/config.hpp"
#include "vireo/icon.hpp"
#include "vireo/permissions.hpp"

namespace vireo {

class Context {
public:
    Context(Config config, PackageInfo package, PermissionTable permissions, AssetTable assets,
            std::optional<Icon> default_icon)
        : config_(std::move(config)),
          package_(std::move(package)),
          permissions_(std::move(permissions)),
          assets_(std::move(assets)),
          default_icon_(default_icon) {}

    // Moving lets build_context return the context by value and Builder::run take it by value;
    // references obtained earlier still point at the moved-from source.
    Context(Context&&) noexcept = default;
    Context& operator=(Context&&) noexcept = default;
    // With copying deleted, a named context must be passed to Builder::run with std::move.
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    const Config& config() const noexcept { return config_; }
    const PackageInfo& package() const noexcept { return package_; }
    const PermissionTable& permissions() const noexcept { return permissions_; }
    const AssetTable& assets() const noexcept { return assets_; }
    const std::optional<Icon>& default_icon() const noexcept { return default_icon_; }

private:
    Config config_;
    PackageInfo package_;
    PermissionTable permissions_;
    // Only spans are held here, so the asset data must outlive the context.
    AssetTable assets_;
    std::optional<Icon> default_icon_;
};

}  // namespace vireo
