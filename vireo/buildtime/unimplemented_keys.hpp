// Keys the configuration document accepts but no backend acts on. Setting
// one is not an error, so a document stays valid, but the build says that
// the value has no effect.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vireo/config.hpp"

namespace vireo::buildtime {

// One warning line per such key that `config` sets to something other than
// its default, naming the key by its JSON path ("app.windows[0].shadow"),
// windows first, then the app keys. `source` names the document.
std::vector<std::string> unimplemented_warnings(const vireo::Config& config, std::string_view source);

}  // namespace vireo::buildtime
