// Writes the C++ source that holds the default window icon as constant data.
#pragma once

#include <string>
#include <string_view>

#include "png_rgba.hpp"

namespace vireo::tools {

// A translation unit defining `std::optional<vireo::Icon> <ns>::default_icon()`
// whose pixels live in a constant array of the executable (borrowed, never
// copied at run time).
std::string icon_source(std::string_view ns, const RgbaImage& image);

}  // namespace vireo::tools
