/*
 * Answers what a page asks about the package and its configuration: a known command fills one JSON
 * answer, resolved at the end. Other commands go to handle_app_listener, which replies itself and
 * returns false for a command it does not know.
 */
#include "core/groups/app_group.hpp"

#include "core/groups/listeners.hpp"
#include "vireo/names.hpp"

namespace vireo {

bool AppGroup::handle(std::string_view command, Invoke& call, const CommandEnv& env) {
    Json answer;
    if (command == "version") {
        answer = env.context.package().version.to_string();
    } else if (command == "name") {
        answer = env.context.package().name;
    } else if (command == "identifier") {
        answer = env.context.config().identifier;
    } else if (command == "vireo_version") {
        answer = std::string(kVireoVersion);
    } else if (command == "bundle_type") {
        answer = nullptr;
    } else {
        return handle_app_listener(events_, command, call);
    }
    std::move(call.reply).resolve(answer);
    return true;
}

}  // namespace vireo
