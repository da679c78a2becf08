// The application's own commands (ungated, not `plugin:` ones) by name: the
// Builder collects them, the bridge asks the table for each app call.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "vireo/app.hpp"

namespace vireo {

class AppCommands {
public:
    // `name` reaches `handler`; a name added again keeps the later handler.
    void add(std::string name, CommandHandler handler);
    // Calls without a command of their own go to `fallback` (it returns
    // whether it took the call).
    void set_fallback(InvokeHandler fallback);

    // Hands `call` to the command named exactly like it, else to the
    // fallback. False (the call untouched) when neither takes it.
    bool handle(Invoke& call) const;

private:
    std::map<std::string, CommandHandler, std::less<>> commands_;
    InvokeHandler fallback_;
};

}  // namespace vireo
