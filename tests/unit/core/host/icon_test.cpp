// The shell's check of a raw window icon before a backend makes a picture
// of it: the byte count must match the size, without overflowing.
#include <gtest/gtest.h>

#include <vector>

#include "vireo/icon.hpp"

namespace vireo {
namespace {

TEST(Icon, ValidOnlyWhenTheBytesMatchTheSize) {
    const std::vector<uint8_t> pixels(32 * 32 * 4);
    const std::span<const uint8_t> all(pixels);
    struct Case {
        std::span<const uint8_t> rgba;
        uint32_t width;
        uint32_t height;
        bool valid;
    };
    const Case cases[] = {
        {all, 32, 32, true},
        {all, 64, 16, true},
        {all, 32, 31, false},
        {all.first(all.size() - 1), 32, 32, false},
        {all, 0, 32, false},
        {{}, 0, 0, false},
        // 2^31 x 2^31 x 4 wraps to 0 in 64 bits; 2^32-1 squared x 4 wraps too.
        {{}, 0x80000000u, 0x80000000u, false},
        {all.first(4), 0x80000000u, 0x80000000u, false},
        {{}, 0xFFFFFFFFu, 0xFFFFFFFFu, false},
        {all, 0x40000000u, 0x40000000u, false},
    };
    for (const Case& c : cases) {
        Icon icon{c.rgba, c.width, c.height};
        EXPECT_EQ(icon.valid(), c.valid) << c.width << "x" << c.height << " with " << c.rgba.size() << " bytes";
    }
}

}  // namespace
}  // namespace vireo
