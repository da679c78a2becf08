// The built-in `event` command group (listen, unlisten, emit, emit_to) and
// the channel group whose `fetch` hands a page its queued events.
#pragma once

#include "core/models/event_bus.hpp"
#include "vireo/plugin.hpp"

namespace vireo {

class EventGroup final : public Plugin {
public:
    explicit EventGroup(EventBus& bus) : bus_(bus) {}
    std::string_view name() const override { return "event"; }
    // listen {event, document} -> id; unlisten {event, id} -> null;
    // emit {event, payload?} -> null; emit_to {target, event, payload?} -> null.
    bool handle(std::string_view command, Invoke& call, const CommandEnv& env) override;

private:
    EventBus& bus_;
};

// "plugin:__VIREO_CHANNEL__|fetch" {document}: the long-poll that carries
// events to the page (the gate never refuses it; it only ever returns the
// calling document's own events).
class ChannelGroup final : public Plugin {
public:
    explicit ChannelGroup(EventBus& bus) : bus_(bus) {}
    std::string_view name() const override { return "__VIREO_CHANNEL__"; }
    bool handle(std::string_view command, Invoke& call, const CommandEnv& env) override;

private:
    EventBus& bus_;
};

}  // namespace vireo
