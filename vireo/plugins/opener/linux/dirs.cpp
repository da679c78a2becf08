// Base directories for path patterns, following the XDG base-directory
// rules as GLib applies them.
#include <string>

#include <glib.h>

#include "opener/platform.hpp"

namespace vireo::opener {

BaseDirs system_base_dirs(std::string_view identifier) {
    const std::string id(identifier);
    const std::string data = g_get_user_data_dir();
    const std::string config = g_get_user_config_dir();
    const std::string cache = g_get_user_cache_dir();
    BaseDirs base;
    base.dirs = {
        {"HOME", g_get_home_dir()},
        {"DATA", data},
        {"CONFIG", config},
        {"CACHE", cache},
        {"TEMP", g_get_tmp_dir()},
        {"APPDATA", data + "/" + id},
        {"APPCONFIG", config + "/" + id},
        {"APPCACHE", cache + "/" + id},
    };
    return base;
}

}  // namespace vireo::opener
