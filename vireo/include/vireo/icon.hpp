// A raw window icon: straight-alpha RGBA, top row first, borrowed from
// constant data.
#pragma once

#include <cstdint>
#include <span>

namespace vireo {

struct Icon {
    std::span<const uint8_t> rgba;
    uint32_t width = 0;
    uint32_t height = 0;

    // The shell's image check: a non-empty picture whose byte count is
    // exactly width x height x 4.
    bool valid() const noexcept {
        return width != 0 && height != 0 &&
               rgba.size() == static_cast<size_t>(width) * height * 4;
    }
};

}  // namespace vireo
