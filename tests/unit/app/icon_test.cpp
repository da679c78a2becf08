// The icon file and the default window icon compiled from its first image.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "generated.hpp"

namespace {

using Bytes = std::vector<uint8_t>;

// Low byte first, so the bytes 0x20 0x00 give 32. The index is not checked here, so callers must
// know that at + 1 lies inside the span.
uint32_t le16(std::span<const uint8_t> b, size_t at) { return b[at] | b[at + 1] << 8; }
// le16 already returns an unsigned 32-bit value, so moving the upper half up by 16 bits cannot run
// into a sign bit.
uint32_t le32(std::span<const uint8_t> b, size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }
// PNG numbers are stored high byte first. The bytes are widened before the shift because a plain
// uint8_t is promoted to int, where a byte of 0x80 or more shifted by 24 would not fit.
uint32_t be32(std::span<const uint8_t> b, size_t at) {
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// A file that cannot be opened marks the test as failed but still returns an empty vector, which
// ico_entries then rejects for being shorter than a header.
Bytes read_icon_file() {
    std::ifstream in(MORVELA_SOURCE_DIR "/native/icons/icon.ico", std::ios::binary);
    EXPECT_TRUE(in) << "cannot open native/icons/icon.ico";
    // Stream buffer iterators copy raw bytes, whereas formatted reads would skip bytes that look
    // like white space.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The numbers are kept as stored, so a width byte of 0 stands for 256. The png span borrows from
// the buffer given to ico_entries, which must outlive the entry.
struct IcoEntry {
    uint32_t width_byte, height_byte, colours, planes, bits;
    std::span<const uint8_t> png;
};

// Reads the ICONDIR header and its 16-byte entries.
std::vector<IcoEntry> ico_entries(std::span<const uint8_t> ico) {
    std::vector<IcoEntry> entries;
    // The length is tested first, so the two reads after it stay inside the buffer. Type 1 marks
    // an icon.
    if (ico.size() < 6 || le16(ico, 0) != 0 || le16(ico, 2) != 1) {
        ADD_FAILURE() << "icon.ico has no ICO header";
        return entries;
    }
    const size_t count = le16(ico, 4);
    for (size_t i = 0; i < count; ++i) {
        // The entries follow the 6-byte header directly: entry 0 starts at byte 6 and entry 1 at
        // byte 22.
        const size_t at = 6 + 16 * i;
        const size_t bytes = le32(ico, at + 8), offset = le32(ico, at + 12);
        if (at + 16 > ico.size() || offset + bytes > ico.size()) {
            ADD_FAILURE() << "entry " << i << " lies outside icon.ico";
            // The entries read so far are still returned, so a caller that counts them sees too
            // few.
            break;
        }
        entries.push_back(
            {ico[at], ico[at + 1], ico[at + 2], le16(ico, at + 4), le16(ico, at + 6), ico.subspan(offset, bytes)});
    }
    return entries;
}

// Stays 0 by 0 with no pixels when the PNG header cannot be read, so callers check the size before
// they trust the pixels.
struct RgbaImage {
    uint32_t width = 0, height = 0;
    Bytes rgba;
};

// Decodes with libpng to 8-bit straight-alpha RGBA, top row first.
RgbaImage decode_png(std::span<const uint8_t> png) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    RgbaImage out;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
        ADD_FAILURE() << image.message;
        return out;
    }
    // The format must be set between the two libpng calls, because the size and stride macros
    // below compute from it. With four bytes a pixel, a 32 by 32 image needs 4096 bytes.
    image.format = PNG_FORMAT_RGBA;
    out.width = image.width;
    out.height = image.height;
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), PNG_IMAGE_ROW_STRIDE(image), nullptr)) {
        ADD_FAILURE() << image.message;
        png_image_free(&image);
    }
    return out;
}

// Index of the first pixel whose alpha is not 255, or -1.
long first_translucent_pixel(std::span<const uint8_t> rgba) {
    // Alpha is the fourth byte of each pixel, so the walk starts at 3 and byte 7 belongs to pixel
    // 1. Empty input also gives -1, which is why the tests check the image size separately.
    for (size_t i = 3; i < rgba.size(); i += 4)
        if (rgba[i] != 255) return static_cast<long>(i / 4);
    return -1;
}

TEST(IconFile, ListsSixOpaquePngImagesInOrder) {
    const Bytes ico = read_icon_file();
    // The entries point into ico, so the file's bytes need a named variable that lives as long as
    // they do.
    const auto entries = ico_entries(ico);
    // The order matters as well as the set: the 32-pixel image has to come first because the
    // default icon is compared with the first entry.
    const uint32_t sizes[] = {32, 16, 24, 48, 64, 256};
    // Guards sizes[i] in the loop, which runs over the entries.
    ASSERT_EQ(entries.size(), std::size(sizes));

    for (size_t i = 0; i < entries.size(); ++i) {
        const IcoEntry& e = entries[i];
        const uint32_t size = sizes[i];
        SCOPED_TRACE("image " + std::to_string(i + 1) + " (" + std::to_string(size) + " px)");
        EXPECT_EQ(e.width_byte, size % 256);  // 256 is written as 0
        EXPECT_EQ(e.height_byte, size % 256);
        EXPECT_EQ(e.colours, 0u);
        EXPECT_EQ(e.planes, 1u);
        EXPECT_EQ(e.bits, 32u);

        // Walk the PNG's chunks: the listed byte count must end exactly at
        // IEND, and nothing but IHDR, IDAT and IEND may appear.
        const std::span<const uint8_t> png = e.png;
        static const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        // The signature takes 8 bytes and the IHDR chunk 25: length 4, type 4, data 13 and
        // checksum 4. This minimum keeps the fixed offsets read below, up to 28, inside the span.
        ASSERT_GE(png.size(), 8u + 25u);
        ASSERT_TRUE(std::equal(std::begin(signature), std::end(signature), png.begin()));
        std::vector<std::string> chunks;
        size_t at = 8;
        // A chunk takes at least 12 bytes, so its length and type can be read when that many
        // remain. Stopping after IEND leaves at short of the end if extra bytes follow.
        while (at + 12 <= png.size() && (chunks.empty() || chunks.back() != "IEND")) {
            chunks.emplace_back(reinterpret_cast<const char*>(&png[at + 4]), 4);
            // The length field counts only the data. The 13-byte IHDR at offset 8 therefore moves
            // at to 8 + 12 + 13 = 33, and an oversized length carries it past the end, which fails
            // the check below.
            at += 12 + be32(png, at);
        }
        EXPECT_EQ(at, png.size()) << "the listed byte count is not the PNG's size";
        ASSERT_GE(chunks.size(), 3u);
        EXPECT_EQ(chunks.front(), "IHDR");
        EXPECT_EQ(chunks.back(), "IEND");
        // Writing the bound as c + 1 leaves out the last chunk without subtracting from an
        // unsigned size.
        for (size_t c = 1; c + 1 < chunks.size(); ++c) EXPECT_EQ(chunks[c], "IDAT");

        // IHDR: width, height, bit depth, colour type, compression, filter, interlace.
        EXPECT_EQ(be32(png, 16), size);
        // IHDR data begins at byte 16, after the signature, length and type, so the height is at
        // 20.
        EXPECT_EQ(be32(png, 20), size);
        EXPECT_EQ(png[24], 8) << "bit depth";
        EXPECT_EQ(png[25], 6) << "colour type (RGBA)";
        EXPECT_EQ(png[28], 0) << "interlace";

        const RgbaImage image = decode_png(png);
        EXPECT_EQ(image.width, size);
        EXPECT_EQ(first_translucent_pixel(image.rgba), -1);
    }
}

TEST(DefaultIcon, IsAnOpaque32x32PictureInConstantData) {
    const auto icon = morvela::generated::default_icon();
    ASSERT_TRUE(icon.has_value());
    EXPECT_EQ(icon->width, 32u);
    EXPECT_EQ(icon->height, 32u);
    EXPECT_EQ(icon->rgba.size(), 4096u);
    EXPECT_TRUE(icon->valid());
    EXPECT_EQ(first_translucent_pixel(icon->rgba), -1);
    // Borrowed from the executable, not rebuilt on each call.
    EXPECT_EQ(morvela::generated::default_icon()->rgba.data(), icon->rgba.data());
}

TEST(DefaultIcon, EqualsTheFirstImageOfTheIconFile) {
    const Bytes ico = read_icon_file();
    const auto entries = ico_entries(ico);
    ASSERT_FALSE(entries.empty());
    // Both sides are now straight-alpha RGBA with the top row first, so they can be compared byte
    // by byte.
    const RgbaImage first = decode_png(entries.front().png);
    // The report below divides by 32 to find rows and columns, so the width must be fixed first.
    ASSERT_EQ(first.width, 32u);
    ASSERT_EQ(first.height, 32u);

    const auto icon = morvela::generated::default_icon();
    ASSERT_TRUE(icon.has_value());
    ASSERT_EQ(icon->rgba.size(), first.rgba.size());
    // Report the first differing pixel by row and column (row 0 is the top).
    for (size_t i = 0; i < first.rgba.size(); ++i) {
        // FAIL leaves the test at the first difference. Byte 134, for example, is channel 2 of
        // pixel 33, reported as row 1, column 1. The cast to int prints a number where a uint8_t
        // would print a character.
        if (icon->rgba[i] != first.rgba[i]) {
            const size_t pixel = i / 4;
            FAIL() << "pixel at row " << pixel / 32 << ", column " << pixel % 32 << ", channel " << i % 4 << ": "
                   << int{icon->rgba[i]} << " instead of " << int{first.rgba[i]};
        }
    }
}

}  // namespace
