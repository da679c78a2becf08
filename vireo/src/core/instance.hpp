// One running instance per user and profile folder: the name a process claims
// and what a later start does when the name is taken. The backends supply the
// means (a session-bus name, a socket); the rule is here.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vireo {

// The platform's means to hold a name for the life of the process. Holding
// must end with the process, however it ends, so a crash leaves nothing behind.
class InstanceChannel {
public:
    virtual ~InstanceChannel() = default;
    // Takes `name` for this process; false when another process holds it.
    // While held, each presentation request from a later start calls
    // `on_request` on the main thread.
    virtual bool claim(std::string_view name, std::function<void()> on_request) = 0;
    // Asks the holder of `name` to show its window; false when no holder answered.
    virtual bool request_present(std::string_view name) = 0;
};

enum class InstanceRole {
    First,       // this process holds the name and runs
    HandedOver,  // the holder was asked to show itself: this process ends with status 0
    Unreachable  // the name stays taken but its holder does not answer
};

// The name of the instance for `identifier` keeping its profile in
// `profile_folder`: the identifier, then a hash of the folder, so starts on
// different profiles run side by side. A valid D-Bus well-known name.
std::string instance_name(std::string_view identifier, std::string_view profile_folder);

// The first start claims the name; a later one asks the holder to present
// itself and ends. A holder that went away between the two steps (it crashed
// or is closing) frees the name: both steps are tried again, a few times.
InstanceRole settle_instance(InstanceChannel& channel, std::string_view name, std::function<void()> on_request);

}  // namespace vireo
