// The link-opening command group `opener`: hands new-tab link clicks to the
// system's default handler and offers `open_url`, `open_path` and
// `reveal_item_in_dir` to pages the permission gate admits.
#pragma once

#include <memory>

#include "vireo/plugin.hpp"

namespace vireo::opener {

struct Options {
    // Inject the link-interception script into every top-level document.
    bool intercept_links = true;
};

// The command group with the system's openers for this platform.
std::unique_ptr<Plugin> build(Options options = {});

}  // namespace vireo::opener
