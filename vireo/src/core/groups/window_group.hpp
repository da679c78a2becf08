// The built-in `window` and `webview` command groups: queries about the
// shell's windows, views and monitors, and the maximize and development-tools
// toggles. Every command takes an optional `label` (the calling window or
// view when absent) and answers from the backend's WindowSystem.
#pragma once

#include "core/host/window_system.hpp"
#include "vireo/plugin.hpp"

namespace vireo {

// The backend's window system, set once the backend exists.
struct WindowSystemSlot {
    WindowSystem* system = nullptr;
};

class WindowGroup final : public Plugin {
public:
    explicit WindowGroup(const WindowSystemSlot& slot) : slot_(slot) {}
    std::string_view name() const override { return "window"; }
    bool handle(std::string_view command, Invoke& call, const CommandEnv& env) override;

private:
    const WindowSystemSlot& slot_;
};

class WebviewGroup final : public Plugin {
public:
    explicit WebviewGroup(const WindowSystemSlot& slot) : slot_(slot) {}
    std::string_view name() const override { return "webview"; }
    bool handle(std::string_view command, Invoke& call, const CommandEnv& env) override;

private:
    const WindowSystemSlot& slot_;
};

// The monitor that holds the point, if any.
std::optional<MonitorFacts> monitor_at(const std::vector<MonitorFacts>& monitors, int64_t x, int64_t y);

}  // namespace vireo
