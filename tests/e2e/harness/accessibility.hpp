// The accessibility side of a test: a private AT-SPI bus with its registry,
// the environment that points the shell at it, and a reader of the tree and
// its events (fixtures/a11y_probe.py, through GObject introspection's Atspi).
#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <string>

#include "process.hpp"
#include "session_bus.hpp"

namespace e2e {

class AccessibilityBus {
public:
    AccessibilityBus();  // the bus and its registry; throws when they do not start
    // What the shell under test needs to reach the bus (and to load GTK's bridge).
    std::map<std::string, std::string> env() const;

private:
    SessionBus bus_;
    std::unique_ptr<Process> registry_;
};

// One reader on the bus; it records events from the moment it starts.
class AccessibilityReader {
public:
    explicit AccessibilityReader(const AccessibilityBus& bus);
    // Sends a request ({"op": ...}) and returns the answer's "value", or an
    // object {"error": ...} when there is none.
    nlohmann::json request(const nlohmann::json& fields, std::chrono::milliseconds timeout = 10s);
    // The object that last gained the focus (null before any).
    nlohmann::json focus() { return request({{"op", "focus"}}); }
    // Every event of `type` so far.
    nlohmann::json events(const std::string& type) { return request({{"op", "events"}, {"type", type}}); }
    // The objects of `role` ("push button", "progress bar") in process `pid`.
    nlohmann::json find(pid_t pid, const std::string& role) {
        return request({{"op", "find"}, {"pid", pid}, {"role", role}});
    }
    // Activates the object of `role` called `name` in process `pid` (its
    // first action, as a screen reader does); false when there is none.
    bool press(pid_t pid, const std::string& role, const std::string& name) {
        return request({{"op", "press"}, {"pid", pid}, {"role", role}, {"name", name}}) == true;
    }
    // Waits until the focused object satisfies `match`; `seen` is the last
    // focus read, for the failure message.
    template <class Match>
    bool wait_focus(Match&& match, nlohmann::json& seen, std::chrono::milliseconds timeout = 10s) {
        return wait_until(
            [&] {
                seen = focus();
                return seen.is_object() && match(seen);
            },
            timeout, 100ms);
    }

private:
    Process process_;
};

}  // namespace e2e
