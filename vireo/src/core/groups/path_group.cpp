// The built-in `path` command group.
#include "core/groups/path_group.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "core/host/os.hpp"
#include "core/models/path_rules.hpp"
#include "vireo/args.hpp"

namespace vireo {
namespace {

using paths::native_style;

// The application's folders: a user folder plus the identifier (and a
// sub-folder for logs).
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kAppDirs = {{
    {"appData", "data"},
    {"appLocalData", "localData"},
    {"appConfig", "config"},
    {"appCache", "cache"},
    {"appLog", "localData"},
}};

constexpr std::array<std::string_view, 14> kUserDirs = {
    "home",     "data",     "localData", "config", "cache", "temp",   "desktop",
    "document", "download", "picture",   "music",  "video", "public", "template",
};

std::string known_names() {
    std::string names;
    for (std::string_view name : kUserDirs) names.append(name).append(", ");
    for (const auto& [name, base] : kAppDirs) names.append(name).append(", ");
    names.resize(names.size() - 2);
    return names;
}

template <class F>
void answer_with_path(Invoke& call, std::string_view command, F&& op) {
    auto path = args::string(call.payload, command, "path");
    if (!path) return std::move(call.reply).reject(path.error());
    std::move(call.reply).resolve(op(*path));
}

void answer_with_list(Invoke& call, std::string_view command,
                      std::string (*op)(std::span<const std::string_view>, paths::Style)) {
    auto parts = args::string_list(call.payload, command, "paths");
    if (!parts) return std::move(call.reply).reject(parts.error());
    std::move(call.reply).resolve(op(*parts, native_style()));
}

std::string resolve_here(std::span<const std::string_view> parts, paths::Style style) {
    return paths::resolve(parts, os::current_directory(), style);
}

}  // namespace

Result<std::string> resolve_directory(std::string_view directory, std::string_view identifier) {
    std::string_view base = directory;
    bool own = false;
    for (const auto& [name, user_dir] : kAppDirs) {
        if (name == directory) base = user_dir, own = true;
    }
    if (!own && std::find(kUserDirs.begin(), kUserDirs.end(), directory) == kUserDirs.end())
        return fail("unknown directory `" + std::string(directory) + "`; expected one of " + known_names());
    const auto dirs = os::user_directories();
    const auto it = dirs.find(base);
    if (it == dirs.end()) return fail("this system defines no " + std::string(base) + " folder");
    if (!own) return it->second;
    const std::string_view parts[] = {it->second, identifier, directory == "appLog" ? "logs" : ""};
    return paths::join(parts, native_style());
}

bool PathGroup::handle(std::string_view command, Invoke& call, const CommandEnv& env) {
    const auto style = native_style();
    if (command == "basename") {
        auto ext = args::optional_string(call.payload, command, "ext");
        if (!ext) {
            std::move(call.reply).reject(ext.error());
        } else {
            answer_with_path(call, command, [&](std::string_view p) { return paths::basename(p, *ext, style); });
        }
    } else if (command == "dirname") {
        answer_with_path(call, command, [&](std::string_view p) { return paths::dirname(p, style); });
    } else if (command == "extname") {
        answer_with_path(call, command, [&](std::string_view p) { return paths::extname(p, style); });
    } else if (command == "normalize") {
        answer_with_path(call, command, [&](std::string_view p) { return paths::normalize(p, style); });
    } else if (command == "is_absolute") {
        answer_with_path(call, command, [&](std::string_view p) { return paths::is_absolute(p, style); });
    } else if (command == "join") {
        answer_with_list(call, command, paths::join);
    } else if (command == "resolve") {
        answer_with_list(call, command, resolve_here);
    } else if (command == "resolve_directory") {
        auto directory = args::string(call.payload, command, "directory");
        if (!directory) return std::move(call.reply).reject(directory.error()), true;
        auto rest = args::optional_string(call.payload, command, "path");
        if (!rest) return std::move(call.reply).reject(rest.error()), true;
        auto folder = resolve_directory(*directory, env.context.config().identifier);
        if (!folder) return std::move(call.reply).reject(folder.error()), true;
        if (!*rest || (*rest)->empty()) return std::move(call.reply).resolve(*folder), true;
        const std::string_view parts[] = {*folder, **rest};
        std::move(call.reply).resolve(paths::join(parts, style));
    } else {
        return false;
    }
    return true;
}

}  // namespace vireo
