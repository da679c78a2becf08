// What the `window` and `webview` command groups ask of a backend: facts
// about its windows, views and monitors as the windowing system reports
// them, and the two toggles the default permissions grant. Positions and
// sizes are physical pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vireo/result.hpp"

namespace vireo {

struct PixelRect {
    int64_t x = 0;
    int64_t y = 0;
    int64_t width = 0;
    int64_t height = 0;
};

struct MonitorFacts {
    std::string name;
    PixelRect bounds;
    PixelRect work_area;
    double scale = 1;
};

struct WindowFacts {
    std::string title;
    PixelRect inner;  // the client area
    PixelRect outer;  // with the window manager's frame
    double scale = 1;
    bool maximized = false, minimized = false, fullscreen = false, focused = false, visible = false;
    bool decorated = false, resizable = false, maximizable = false, minimizable = false, closable = false;
    bool always_on_top = false, enabled = false;
    bool dark = false;
};

class WindowSystem {
public:
    virtual ~WindowSystem() = default;
    // Window labels in the order the windows were made.
    virtual std::vector<std::string> window_labels() const = 0;
    virtual std::optional<WindowFacts> window_facts(std::string_view label) const = 0;
    // The primary monitor first.
    virtual std::vector<MonitorFacts> monitors() const = 0;
    virtual std::optional<std::pair<int64_t, int64_t>> cursor_position() const = 0;
    virtual Result<void> toggle_maximize(std::string_view label) = 0;
    // The view of window `label`, relative to the window's client area.
    virtual std::optional<PixelRect> webview_bounds(std::string_view label) const = 0;
    virtual Result<void> toggle_devtools(std::string_view label) = 0;
};

}  // namespace vireo
