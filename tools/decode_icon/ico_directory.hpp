// The directory of a Windows icon (.ico) file: one entry per image, each
// naming where the image's bytes sit in the file.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vireo::tools {

struct IcoImage {
    uint32_t width = 0;  // 1 to 256 (the file stores 256 as 0)
    uint32_t height = 0;
    std::span<const uint8_t> data;  // the image's bytes inside the file
};

// Reads the directory of an icon file and returns its images in file order.
// Throws std::runtime_error when the file is not an icon file or an entry
// points outside it.
std::vector<IcoImage> read_ico_directory(std::span<const uint8_t> file);

// True when the image bytes are a PNG stream (rather than a bare bitmap).
bool is_png(std::span<const uint8_t> image) noexcept;

}  // namespace vireo::tools
