/*
 * Keeps handlers in a map by exact name beside one optional fallback; handle() tries the map
 * first, so the fallback never sees an added name.
 */
#include "core/bridge/app_commands.hpp"

namespace vireo {

void AppCommands::add(std::string name, CommandHandler handler) { commands_[std::move(name)] = std::move(handler); }

void AppCommands::set_fallback(InvokeHandler fallback) { fallback_ = std::move(fallback); }

bool AppCommands::handle(Invoke& call) const {
    if (auto it = commands_.find(call.command); it != commands_.end()) {
        it->second(call);
        return true;
    }
    return fallback_ && fallback_(call);
}

}  // namespace vireo
