// The built-in `app` command group: what the page may ask about the
// application itself.
#pragma once

#include "core/models/event_bus.hpp"
#include "vireo/plugin.hpp"

namespace vireo {

class AppGroup final : public Plugin {
public:
    explicit AppGroup(EventBus& events) : events_(events) {}
    std::string_view name() const override { return "app"; }
    // Answers `version`, `name`, `identifier`, `vireo_version` and
    // `bundle_type` (null: the program is not an installed bundle), and
    // `register_listener` / `remove_listener` for application-wide events.
    bool handle(std::string_view command, Invoke& call, const CommandEnv& env) override;

private:
    EventBus& events_;
};

}  // namespace vireo
