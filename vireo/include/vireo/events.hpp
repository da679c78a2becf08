// Events between native code and pages. Native code listens and emits
// through App::events(); pages through the internal bridge object
// (`listen`, `unlisten`) and the `event` command group (`emit`, `emit_to`).
// The shell emits its own window events here too, each to its window's
// label: "vireo://resize" {width, height} (physical pixels),
// "vireo://move" {x, y}, "vireo://focus" and "vireo://blur",
// "vireo://close-requested" (a native listener may keep the window open),
// "vireo://theme-changed" ("light" or "dark") and "vireo://scale-change"
// {scaleFactor, width, height}; and for a page's menus and tray icons
// "vireo://menu" {id, checked?} and "vireo://tray" {id, type, button,
// position}. Every method is called on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "vireo/invoke.hpp"

namespace vireo {

struct Event {
    Event(std::string name_, std::optional<std::string> target_, Json payload_)
        : name(std::move(name_)), target(std::move(target_)), payload(std::move(payload_)) {}

    std::string name;
    std::optional<std::string> target;  // the window or view label it was sent to; none: to everyone
    Json payload;

    // For "vireo://close-requested": keeps the window open.
    void prevent_default() const noexcept { prevented_ = true; }
    bool default_prevented() const noexcept { return prevented_; }

private:
    mutable bool prevented_ = false;
};

using ListenerId = uint64_t;

class Events {
public:
    virtual ~Events() = default;
    // `handler` sees every event of that name, whatever its target.
    virtual ListenerId listen(std::string event, std::function<void(const Event&)> handler) = 0;
    virtual void unlisten(ListenerId id) = 0;
    // To every listener of `event`.
    virtual void emit(std::string_view event, const Json& payload) = 0;
    // To the listeners in the window or view labelled `target` (pages) and to
    // native listeners. Returns whether a listener prevented the default.
    virtual bool emit_to(std::string_view target, std::string_view event, const Json& payload) = 0;
};

// Event names: letters, digits and "-/:_", 1 to 256 characters.
bool valid_event_name(std::string_view name) noexcept;

}  // namespace vireo
