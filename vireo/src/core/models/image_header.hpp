// What an image file says about itself before it is decoded: its format and
// the size of each picture it holds. The image commands decode only PNG and
// ICO data whose pictures stay within a pixel limit, so a small file that
// declares a huge picture is refused before any memory is spent on it.
#pragma once

#include <cstdint>
#include <span>

#include "vireo/result.hpp"

namespace vireo {

// 16,777,216 pixels (4096 x 4096, 64 MiB of RGBA): far above any icon or
// picture a page hands the shell, far below what would strain the machine.
inline constexpr uint64_t kMaxImagePixels = uint64_t{1} << 24;

enum class ImageFormat { Png, Ico };

struct ImageHeader {
    ImageFormat format = ImageFormat::Png;
    // The largest picture's size (for an icon, as its own data declares it,
    // not as the directory entry says).
    uint64_t width = 0;
    uint64_t height = 0;
};

// Reads the header of PNG or ICO data and checks every picture in it
// against kMaxImagePixels. Fails with a sentence saying what is wrong: not
// PNG or ICO, a truncated or inconsistent header, or a picture too large.
Result<ImageHeader> read_image_header(std::span<const uint8_t> data);

}  // namespace vireo
