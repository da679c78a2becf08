// The platform seam of the link-opening command group: how a target is opened
// and how files are shown in their folders. One implementation per platform
// (linux/opener.cpp, win32/opener.cpp).
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "opener/path_scope.hpp"
#include "vireo/result.hpp"

namespace vireo::opener {

class Opener {
public:
    virtual ~Opener() = default;
    // Opens `target` (a URL or a path) with the default handler, or, when
    // `program` is set, starts that program with `target` as its one
    // argument. Returns once the handler or program has been started; never
    // waits for it. Fails with the system's error text.
    virtual Result<void> open(std::string_view target, std::optional<std::string_view> program) = 0;
    // Shows each path selected in its folder in the file browser. Fails when
    // a path cannot be made canonical or has no parent folder; a file
    // browser that fails to show a folder is not a failure.
    virtual Result<void> reveal(std::span<const std::string> paths) = 0;
};

// The opener of the platform the shell was built for.
std::unique_ptr<Opener> system_opener();

// The base directories path patterns may name, for the application with the
// given identifier.
BaseDirs system_base_dirs(std::string_view identifier);

}  // namespace vireo::opener
