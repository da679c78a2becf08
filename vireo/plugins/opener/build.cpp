/*
 * Builds the command group from the platform's own opener and its base-directory lookup.
 */
#include "opener/opener_plugin.hpp"
#include "opener/platform.hpp"
#include "vireo/opener.hpp"

namespace vireo::opener {

std::unique_ptr<Plugin> build(Options options) {
    return std::make_unique<OpenerPlugin>(options, system_opener(), system_base_dirs);
}

}  // namespace vireo::opener
