// Extensions: named command groups with optional page scripts. The bridge
// hands a group every call addressed "plugin:<group>|<command>" that passed
// the permission gate.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vireo/context.hpp"
#include "vireo/invoke.hpp"

namespace vireo {

// A script the shell injects at document start, before the page's own.
struct Script {
    std::string source;
    bool top_frame_only = true;
    // Runs before the shell's bridge script, so it sees the document's raw
    // channel (test hosts use it to send hand-made messages).
    bool before_bridge = false;
};

// What a command group may read while it handles a call.
struct CommandEnv {
    const Context& context;
    const Scope* global_scope = nullptr;  // the group's global scope, if any
    // The scopes named by the permission entries that admitted the call, in
    // table order.
    std::span<const Scope> command_scopes = {};
};

class Plugin {
public:
    virtual ~Plugin() = default;
    virtual std::string_view name() const = 0;
    virtual std::vector<Script> scripts() const { return {}; }
    // Runs once when the shell is built.
    virtual void setup(const Context&) {}
    // Asynchronous commands run on the shell's worker pool, others on the
    // main thread.
    virtual bool is_async(std::string_view /*command*/) const { return false; }
    // Handles `command` (the short name). Returns false, leaving the call
    // untouched, when the group has no such command.
    virtual bool handle(std::string_view command, Invoke& call, const CommandEnv& env) = 0;
};

}  // namespace vireo
