// The built-in `path` command group: the user's folders and pure path
// operations under the rules of the platform the program runs on.
#pragma once

#include "vireo/plugin.hpp"

namespace vireo {

class PathGroup final : public Plugin {
public:
    std::string_view name() const override { return "path"; }
    // basename {path, ext?}, dirname {path}, extname {path},
    // is_absolute {path}, normalize {path}, join {paths}, resolve {paths},
    // resolve_directory {directory, path?}.
    bool handle(std::string_view command, Invoke& call, const CommandEnv& env) override;
};

// The absolute folder a `resolve_directory` name stands for: the user's
// folders (os::user_directories) and the application's own ("appData",
// "appLocalData", "appConfig", "appCache", "appLog": the matching user
// folder plus the identifier). Fails for a name it does not know or a
// folder the system does not define.
Result<std::string> resolve_directory(std::string_view directory, std::string_view identifier);

}  // namespace vireo
