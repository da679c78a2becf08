// A raw window icon: straight-alpha RGBA, top row first, borrowed from
// constant data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vireo {

struct Icon {
    std::span<const uint8_t> rgba;
    uint32_t width = 0;
    uint32_t height = 0;

    // The shell's image check: a non-empty picture whose byte count is
    // exactly width x height x 4.
    // Checked by division, so sizes whose product overflows are refused.
    bool valid() const noexcept {
        if (width == 0 || height == 0 || rgba.size() % 4 != 0) return false;
        const size_t pixels = rgba.size() / 4;
        return pixels % width == 0 && pixels / width == height;
    }
};

}  // namespace vireo
