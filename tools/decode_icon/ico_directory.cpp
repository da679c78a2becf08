/*
 * Turns the raw bytes of an icon file into a list of images by checking the header, then the
 * length of the entry table, then each entry's byte range. The returned images hold views into the
 * caller's buffer, not copies, so that buffer must outlive them. Pixel data is not decoded here; a
 * caller can use the signature test to learn whether an image is PNG.
 */
#include "ico_directory.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

namespace vireo::tools {
namespace {

// Layout: https://learn.microsoft.com/en-us/previous-versions/ms997538(v=msdn.10)
constexpr size_t header_size = 6;  // reserved, type, count: three little-endian u16
constexpr size_t entry_size = 16;  // width, height, colours, reserved, planes, bpp, bytes, offset

uint32_t u16le(std::span<const uint8_t> bytes, size_t at) { return bytes[at] | bytes[at + 1] << 8; }

// Each byte is widened before its shift, since a byte of 0x80 or more shifted by 24 would not fit
// a signed int. The caller checks that at + 3 is in range.
uint32_t u32le(std::span<const uint8_t> bytes, size_t at) {
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

}  // namespace

std::vector<IcoImage> read_ico_directory(std::span<const uint8_t> file) {
    if (file.size() < header_size || u16le(file, 0) != 0 || u16le(file, 2) != 1)
        throw std::runtime_error("not an icon file (no ICO header with type 1)");
    const size_t count = u16le(file, 4);
    if (count == 0) throw std::runtime_error("the icon file holds no image");
    // Two images need 6 + 2 * 16 = 38 bytes. Passing this check makes every entry read in the loop
    // in range.
    if (file.size() < header_size + count * entry_size) throw std::runtime_error("the icon directory is cut short");

    std::vector<IcoImage> images;
    images.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const size_t entry = header_size + i * entry_size;
        // 64-bit values keep the sum below from wrapping: offset 0xFFFFFFFF plus 2 bytes would be
        // 1 in 32 bits and pass the range check.
        const uint64_t bytes = u32le(file, entry + 8);
        const uint64_t offset = u32le(file, entry + 12);
        if (bytes == 0 || offset + bytes > file.size())
            throw std::runtime_error("icon image " + std::to_string(i + 1) + " lies outside the file");
        images.push_back({
            .width = file[entry] == 0 ? 256u : file[entry],
            .height = file[entry + 1] == 0 ? 256u : file[entry + 1],
            .data = file.subspan(static_cast<size_t>(offset), static_cast<size_t>(bytes)),
        });
    }
    return images;
}

bool is_png(std::span<const uint8_t> image) noexcept {
    static constexpr std::array<uint8_t, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return image.size() >= signature.size() && std::equal(signature.begin(), signature.end(), image.begin());
}

}  // namespace vireo::tools
