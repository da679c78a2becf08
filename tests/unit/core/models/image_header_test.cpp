// Image headers read before decoding: PNG and ICO only, each picture's own
// declared size checked against the pixel limit in 64 bits.
#include "core/models/image_header.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vireo {
namespace {

// Builds small PNG and ICO files byte by byte and checks which size read_image_header() reports or
// how its error begins. png() and bitmap() make single pictures that are little more than a
// header, and ico() wraps them in a directory. put_be() writes the PNG numbers, highest byte
// first, and put_le() those of ICO and BMP, lowest byte first. No picture holds pixels, so a size
// can be declared without allocating it.
void put_be(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}
// Writes the lowest `bytes` bytes of `v` and drops the rest, so the count in ico() fits up to
// 65535 images.
void put_le(std::vector<uint8_t>& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A PNG signature and IHDR chunk declaring width x height (no pixel data:
// the header alone decides).
std::vector<uint8_t> png(uint32_t width, uint32_t height) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    put_be(out, width);
    put_be(out, height);
    // The last five of the 13 header bytes, then four zero bytes where the checksum belongs. The
    // accepted rows use this too, so the reader is expected not to verify it. The whole picture is
    // 33 bytes long.
    out.insert(out.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
    return out;
}

// A BMP info header for an icon image: the height counts colour and mask rows.
std::vector<uint8_t> bitmap(int32_t width, int32_t height) {
    std::vector<uint8_t> out;
    put_le(out, 40, 4);
    put_le(out, static_cast<uint32_t>(width), 4);
    // The cast keeps the bits of a negative height: -96 is written as A0 FF FF FF.
    put_le(out, static_cast<uint32_t>(height), 4);
    out.resize(40, 0);
    return out;
}

// An ICO file holding `images`, with directory entries that claim 16x16
// whatever the images say.
std::vector<uint8_t> ico(const std::vector<std::vector<uint8_t>>& images) {
    std::vector<uint8_t> out;
    put_le(out, 0, 2);
    put_le(out, 1, 2);
    put_le(out, images.size(), 2);
    // Image data starts after the 6-byte header and one 16-byte entry per image: at 54 for three
    // images, and with 33-byte pictures the second one starts at 87.
    uint64_t offset = 6 + 16 * images.size();
    for (const auto& image : images) {
        out.insert(out.end(), {16, 16, 0, 0, 1, 0, 32, 0});
        put_le(out, image.size(), 4);
        put_le(out, offset, 4);
        offset += image.size();
    }
    // The images must follow in directory order with no gaps, or the offsets written above would
    // point at the wrong bytes.
    for (const auto& image : images) out.insert(out.end(), image.begin(), image.end());
    return out;
}

TEST(ImageHeader, ReadsTheLargestPictureWithinTheLimit) {
    struct Case {
        std::string name;
        std::vector<uint8_t> data;
        ImageFormat format;
        uint64_t width, height;
    };
    // The limit is on the product: 4096 x 4096 and 16777216 x 1 both come to exactly 16777216. The
    // largest icon picture sits in the middle, so taking the first or the last would fail. A
    // bitmap height of 96 means 48 rows of picture, and a negative height counts by its size.
    const Case cases[] = {
        {"png", png(2, 1), ImageFormat::Png, 2, 1},
        {"png at the limit", png(4096, 4096), ImageFormat::Png, 4096, 4096},
        {"png, one long row", png(1 << 24, 1), ImageFormat::Png, 1 << 24, 1},
        {"ico of png images", ico({png(16, 16), png(256, 256), png(32, 32)}), ImageFormat::Ico, 256, 256},
        {"ico of a bitmap", ico({bitmap(48, 96)}), ImageFormat::Ico, 48, 48},
        {"ico of a bottom-up bitmap", ico({bitmap(48, -96)}), ImageFormat::Ico, 48, 48},
    };
    for (const Case& c : cases) {
        auto header = read_image_header(c.data);
        ASSERT_TRUE(header) << c.name << ": " << header.error();
        EXPECT_EQ(header->format, c.format) << c.name;
        EXPECT_EQ(header->width, c.width) << c.name;
        EXPECT_EQ(header->height, c.height) << c.name;
    }
}

TEST(ImageHeader, RefusesOtherFormatsTruncationAndHugePictures) {
    const std::string too_large = "cannot decode the image: it is ";
    struct Case {
        std::string name;
        std::vector<uint8_t> data;
        std::string error;  // the beginning of the message
    };
    // 4097 x 4096 is the first width over the limit at that height. 65536 x 65536 is 2^32, which
    // would become 0 in 32 bits and pass.
    const Case cases[] = {
        {"png one pixel past the limit", png(4097, 4096), too_large + "4097 x 4096 pixels; at most 16777216"},
        {"png declaring 65535 x 65535", png(65535, 65535), too_large + "65535 x 65535 pixels"},
        {"png whose product wraps 32 bits", png(65536, 65536), too_large + "65536 x 65536 pixels"},
        {"png declaring 2^31 x 2^31", png(0x80000000u, 0x80000000u), too_large + "2147483648 x 2147483648"},
        {"png of no pixels", png(0, 7), "cannot decode the image: it declares an empty picture"},
        {"png cut inside its header",
         [] {
             auto data = png(2, 2);
             // Keeps the 16 bytes before the size and the width, but cuts off the height.
             data.resize(20);
             return data;
         }(),
         "cannot decode the image: the PNG header is missing or truncated"},
        {"ico hiding a huge png behind a 16x16 entry", ico({png(16, 16), png(8192, 8192)}), too_large + "8192 x 8192"},
        {"ico hiding a huge bitmap", ico({bitmap(30000, 60000)}), too_large + "30000 x 30000"},
        {"ico whose image lies outside the file",
         [] {
             auto data = ico({png(16, 16)});
             // The entry still claims 33 bytes from offset 22, ending at 55, while the file now
             // ends at 51.
             data.resize(data.size() - 4);
             return data;
         }(),
         "cannot decode the image: an icon image lies outside the file"},
        {"ico with no images", ico({}), "cannot decode the image: the icon's directory is empty or truncated"},
        {"gif", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, "cannot decode the image: only PNG and ICO"},
        {"svg", {'<', 's', 'v', 'g', '>'}, "cannot decode the image: only PNG and ICO"},
        {"bmp", {'B', 'M', 0, 0, 0, 0}, "cannot decode the image: only PNG and ICO"},
        {"nothing", {}, "cannot decode the image: only PNG and ICO"},
    };
    for (const Case& c : cases) {
        auto header = read_image_header(c.data);
        ASSERT_FALSE(header) << c.name;
        // Searching backwards from position 0 can only match at the start, so this checks that the
        // message begins with the expected text.
        EXPECT_EQ(header.error().rfind(c.error, 0), 0u) << c.name << ": " << header.error();
    }
}

}  // namespace
}  // namespace vireo
