// One running instance per user and profile folder: the name a process claims
// and what a later start does when the name is taken. The backends supply the
// means (a session-bus name, a socket); the rule is here.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace vireo {

// The platform's means to hold a name for the life of the process. Holding
// must end with the process, however it ends, so a crash leaves nothing behind.
// What the holder does for a later start: presents its window with the
// activation token given (empty: none); false when it is closing.
using PresentRequest = std::function<bool(std::string_view token)>;

class InstanceChannel {
public:
    virtual ~InstanceChannel() = default;
    // Takes `name` for this process; false when another process holds it.
    // While held, each presentation request from a later start calls
    // `on_request` on the main thread with the activation token that start
    // brought (empty: none); the request is answered only when it returns
    // true (false: this process is closing).
    virtual bool claim(std::string_view name, PresentRequest on_request) = 0;
    // Asks the holder of `name` to show its window, handing over `token`
    // (core/desktop/activation.hpp; empty: none) and waiting at most
    // `timeout` for its answer; false when no holder answered in time or it
    // is closing.
    virtual bool request_present(std::string_view name, std::string_view token, std::chrono::milliseconds timeout) = 0;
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

// The longest a start spends settling who runs, answers and waits included:
// a holder that has not answered by then (it hangs) is given up on.
inline constexpr std::chrono::milliseconds kInstanceBudget{1500};

// The first start claims the name; a later one asks the holder to present
// itself, handing over its activation token `token`, and ends. A holder that is closing or went away between the two
// steps (it crashed) frees the name soon: both steps are tried again, with
// waits growing from 50 ms. Each request waits for its answer only as long as
// is left of kInstanceBudget (`now` reads the clock; `wait` pauses).
InstanceRole settle_instance(InstanceChannel& channel, std::string_view name, std::string_view token,
                             PresentRequest on_request, std::function<void(std::chrono::milliseconds)> wait,
                             std::function<std::chrono::steady_clock::time_point()> now);

}  // namespace vireo
