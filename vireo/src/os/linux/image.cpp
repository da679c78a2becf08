// Image decoding on Linux: GdkPixbuf's loaders, converted to straight-alpha
// RGBA. For an ICO file the largest image is taken from its directory here,
// because GdkPixbuf's ICO loader refuses PNG-compressed images (the usual
// kind today): a PNG image is decoded as PNG, a bitmap one as a one-image ICO.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "core/host/os.hpp"

namespace vireo::os {
namespace {

struct Unref {
    void operator()(gpointer p) const noexcept { g_object_unref(p); }
};

uint32_t read_le(std::span<const uint8_t> data, size_t at, size_t bytes) {
    uint32_t value = 0;
    for (size_t i = 0; i < bytes; ++i) value |= uint32_t{data[at + i]} << (8 * i);
    return value;
}

// The largest image of an ICO file, as data GdkPixbuf reads; nothing when
// `data` is not an ICO file with a sound directory.
std::optional<std::vector<uint8_t>> largest_icon_image(std::span<const uint8_t> data) {
    if (data.size() < 6 || read_le(data, 0, 2) != 0 || read_le(data, 2, 2) != 1) return std::nullopt;
    const size_t count = read_le(data, 4, 2);
    if (count == 0 || data.size() < 6 + 16 * count) return std::nullopt;
    size_t best = count;
    uint64_t best_area = 0;
    for (size_t i = 0; i < count; ++i) {
        const size_t entry = 6 + 16 * i;
        const uint64_t size = read_le(data, entry + 8, 4), offset = read_le(data, entry + 12, 4);
        if (size == 0 || offset + size > data.size()) return std::nullopt;
        const uint64_t width = data[entry] == 0 ? 256 : data[entry],
                       height = data[entry + 1] == 0 ? 256 : data[entry + 1];
        if (width * height > best_area) best_area = width * height, best = i;
    }
    const size_t entry = 6 + 16 * best;
    const auto image = data.subspan(read_le(data, entry + 12, 4), read_le(data, entry + 8, 4));
    constexpr uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (image.size() >= 8 && std::memcmp(image.data(), kPngSignature, 8) == 0)
        return std::vector<uint8_t>(image.begin(), image.end());
    // A bitmap image: the same directory entry, alone, with its data after it.
    std::vector<uint8_t> one(data.begin(), data.begin() + 6);
    one[4] = 1, one[5] = 0;
    one.insert(one.end(), data.begin() + entry, data.begin() + entry + 12);
    for (uint32_t offset = 22, i = 0; i < 4; ++i) one.push_back(static_cast<uint8_t>(offset >> (8 * i)));
    one.insert(one.end(), image.begin(), image.end());
    return one;
}

}  // namespace

Result<DecodedImage> decode_image(std::span<const uint8_t> data) {
    const auto icon = largest_icon_image(data);
    if (icon) data = *icon;
    // Only the PNG and ICO loaders: no other installed loader (SVG, TIFF,
    // XPM...) ever sees data a page handed over.
    constexpr uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G'};
    const bool png = data.size() >= 4 && std::memcmp(data.data(), kPngSignature, 4) == 0;
    GError* error = nullptr;
    std::unique_ptr<GdkPixbufLoader, Unref> loader(gdk_pixbuf_loader_new_with_type(png ? "png" : "ico", &error));
    if (!loader) {
        std::string why = error ? error->message : "no loader";
        g_clear_error(&error);
        return fail("cannot decode the image: " + why);
    }
    const bool written = gdk_pixbuf_loader_write(loader.get(), data.data(), data.size(), &error);
    // Closed in every case, as the loader requires.
    const bool closed = gdk_pixbuf_loader_close(loader.get(), written ? &error : nullptr);
    if (!written || !closed) {
        std::string why = error ? error->message : "unrecognised image data";
        g_clear_error(&error);
        return fail("cannot decode the image: " + why);
    }
    GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader.get());
    if (decoded == nullptr) return fail("cannot decode the image: no picture in the data");
    // Always 8 bits with alpha, so each row is width x 4 bytes before padding.
    std::unique_ptr<GdkPixbuf, Unref> rgba(gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0));
    if (!rgba) return fail("cannot decode the image: out of memory");
    DecodedImage out;
    out.width = static_cast<uint32_t>(gdk_pixbuf_get_width(rgba.get()));
    out.height = static_cast<uint32_t>(gdk_pixbuf_get_height(rgba.get()));
    const int stride = gdk_pixbuf_get_rowstride(rgba.get());
    const guint8* pixels = gdk_pixbuf_read_pixels(rgba.get());
    const size_t row = size_t{out.width} * 4;
    out.rgba.resize(row * out.height);
    for (uint32_t y = 0; y < out.height; ++y) std::memcpy(out.rgba.data() + y * row, pixels + size_t(y) * stride, row);
    return out;
}

}  // namespace vireo::os
