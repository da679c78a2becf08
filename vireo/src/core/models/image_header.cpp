// Image headers: PNG's IHDR, and an ICO file's directory with the header of
// each image it holds (a PNG, or a BMP info header whose height counts the
// colour and mask rows together).
#include "core/models/image_header.hpp"

#include <algorithm>
#include <cstring>
#include <string>

namespace vireo {
namespace {

// Works out the size of a PNG or ICO picture from its header bytes alone, without decoding pixels.
// The format is chosen by the leading bytes; an icon's directory is then walked and the images it
// points to are read as PNG or bitmap headers. The sizes found pass through one check for empty or
// oversized pictures. The byte readers do no bounds checks, so callers test the length first.
constexpr uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

uint64_t big_endian(std::span<const uint8_t> data, size_t at) {
    uint64_t value = 0;
    for (size_t i = 0; i < 4; ++i) value = value << 8 | data[at + i];
    return value;
}

// Starts at the last byte, the most significant: 0x40 0x01 gives 0x01 << 8 | 0x40 = 320.
uint64_t little_endian(std::span<const uint8_t> data, size_t at, size_t bytes) {
    uint64_t value = 0;
    for (size_t i = bytes; i-- > 0;) value = value << 8 | data[at + i];
    return value;
}

bool is_png(std::span<const uint8_t> data) {
    return data.size() >= sizeof kPngSignature && std::memcmp(data.data(), kPngSignature, sizeof kPngSignature) == 0;
}

struct Size {
    uint64_t width, height;
};

Result<Size> checked(uint64_t width, uint64_t height) {
    if (width == 0 || height == 0) return fail("cannot decode the image: it declares an empty picture");
    // A picture of exactly the limit passes: 4096 x 4096 is accepted, 4097 x 4096 is refused.
    if (width * height > kMaxImagePixels)  // both below 2^32, so the product fits
        return fail("cannot decode the image: it is " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels; at most " + std::to_string(kMaxImagePixels) + " pixels are decoded");
    return Size{width, height};
}

// The signature is left to the caller's is_png. Width fills bytes 16 to 19 and height 20 to 23,
// hence the minimum of 24.
Result<Size> png_size(std::span<const uint8_t> data) {
    // Signature, then the IHDR chunk: length 13, "IHDR", width, height.
    if (data.size() < 24 || std::memcmp(data.data() + 12, "IHDR", 4) != 0)
        return fail("cannot decode the image: the PNG header is missing or truncated");
    return checked(big_endian(data, 16), big_endian(data, 20));
}

Result<Size> bitmap_size(std::span<const uint8_t> data) {
    if (data.size() < 12) return fail("cannot decode the image: an icon's bitmap header is truncated");
    const uint64_t header = little_endian(data, 0, 4);
    // At least 12 bytes are now known to be there, which covers the reads of both layouts below.
    if (header < 12 || header > data.size()) return fail("cannot decode the image: an icon's bitmap header is invalid");
    uint64_t width = 0, height = 0;
    if (header == 12) {  // BITMAPCOREHEADER: 16-bit sizes
        width = little_endian(data, 4, 2), height = little_endian(data, 6, 2);
    } else {
        const auto signed_height = static_cast<int32_t>(little_endian(data, 8, 4));
        // A negative width becomes 0, which checked refuses as an empty picture.
        width = static_cast<uint32_t>(std::max<int32_t>(0, static_cast<int32_t>(little_endian(data, 4, 4))));
        // Negative heights mark rows stored top-down, so only the magnitude counts. Widening to 64
        // bits first lets even the lowest 32-bit value be negated.
        height = static_cast<uint64_t>(signed_height < 0 ? -int64_t{signed_height} : int64_t{signed_height});
    }
    // A 32 x 32 icon declares a height of 64, and 64 / 2 = 32.
    return checked(width, height / 2);  // the colour rows, then the mask rows
}

Result<ImageHeader> ico_header(std::span<const uint8_t> data) {
    const size_t count = little_endian(data, 4, 2);
    // Two images need 6 + 16 * 2 = 38 bytes before any entry is read.
    if (count == 0 || data.size() < 6 + 16 * count)
        return fail("cannot decode the image: the icon's directory is empty or truncated");
    ImageHeader out{ImageFormat::Ico, 0, 0};
    for (size_t i = 0; i < count; ++i) {
        const size_t entry = 6 + 16 * i;
        const uint64_t size = little_endian(data, entry + 8, 4), offset = little_endian(data, entry + 12, 4);
        // The offset is tested first so that the subtraction cannot wrap. In 100 bytes, offset 90
        // with size 20 fails because 20 > 10.
        if (size == 0 || offset > data.size() || size > data.size() - offset)
            return fail("cannot decode the image: an icon image lies outside the file");
        const auto image = data.subspan(offset, size);
        auto picture = is_png(image) ? png_size(image) : bitmap_size(image);
        // One bad image refuses the whole icon, even when a good one came before it.
        if (!picture) return Error{picture.error()};
        // Compares areas, and the first of equally large pictures is kept.
        if (picture->width * picture->height > out.width * out.height)
            out.width = picture->width, out.height = picture->height;
    }
    return out;
}

}  // namespace

Result<ImageHeader> read_image_header(std::span<const uint8_t> data) {
    if (is_png(data)) {
        auto size = png_size(data);
        if (!size) return Error{size.error()};
        return ImageHeader{ImageFormat::Png, size->width, size->height};
    }
    // The length test guards both reads. Type 1 means icon; a cursor file has type 2 and is
    // refused.
    if (data.size() >= 6 && little_endian(data, 0, 2) == 0 && little_endian(data, 2, 2) == 1) return ico_header(data);
    return fail("cannot decode the image: only PNG and ICO images are supported");
}

}  // namespace vireo
