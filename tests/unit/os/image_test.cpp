// The platform's image decoder (os::decode_image, vireo/src/os/<platform>/
// image.cpp): PNG and ICO only, whatever other codecs the system has.
#include <gtest/gtest.h>

#include "core/host/os.hpp"

namespace vireo {
namespace {

// Formats the system decodes but a page's data must never reach.
TEST(ImageDecoder, RefusesFormatsOtherThanPngAndIco) {
    struct Case {
        const char* format;
        std::vector<uint8_t> data;
    };
    const std::vector<Case> cases = {
        // 1x1, 24 bits per pixel, one row padded to 4 bytes.
        {"BMP", {66, 77, 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0,   24,
                 0,  0,  0,  0, 0, 4, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0}},
        // 1x1, a two-colour palette.
        {"GIF", {'G', 'I',  'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 255,  255, 255, 0,   0,
                 0,   0x2C, 0,   0,   0,   0,   1, 0, 1, 0, 0,    2, 2, 0x44, 1,   0,   0x3B}},
    };
    for (const Case& c : cases) {
        auto decoded = os::decode_image(c.data);
        EXPECT_FALSE(decoded) << c.format << " was decoded";
    }
}

}  // namespace
}  // namespace vireo
