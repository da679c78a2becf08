// The built-in `app` command group: what the page may ask about the
// application itself.
#pragma once

#include "vireo/plugin.hpp"

namespace vireo {

class AppGroup final : public Plugin {
public:
    std::string_view name() const override { return "app"; }
    // Answers `version`, `name`, `identifier`, `vireo_version` and
    // `bundle_type` (null: the program is not an installed bundle).
    bool handle(std::string_view command, Invoke& call, const CommandEnv& env) override;
};

}  // namespace vireo
