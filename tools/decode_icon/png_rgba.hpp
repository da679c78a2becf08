// Decodes a PNG stream into 8-bit straight-alpha RGBA pixels.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vireo::tools {

struct RgbaImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;  // width x height x 4 bytes, top row first
};

// Throws std::runtime_error with libpng's message when the stream does not
// decode.
RgbaImage decode_png_rgba(std::span<const uint8_t> png);

}  // namespace vireo::tools
