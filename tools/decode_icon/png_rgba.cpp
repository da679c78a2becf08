#include "png_rgba.hpp"

#include <png.h>

#include <stdexcept>
#include <string>

namespace vireo::tools {
namespace {

// Owns a png_image between begin_read and finish_read (or failure).
class PngImage {
public:
    PngImage() { image_.version = PNG_IMAGE_VERSION; }
    ~PngImage() { png_image_free(&image_); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;

    png_image& get() { return image_; }

    [[noreturn]] void fail(const char* what) const {
        throw std::runtime_error(std::string(what) + ": " + image_.message);
    }

private:
    png_image image_{};
};

}  // namespace

RgbaImage decode_png_rgba(std::span<const uint8_t> png) {
    // libpng's simplified reader never longjmps into our frames; it reports
    // failure through its return value and image.message.
    PngImage reader;
    png_image& image = reader.get();
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) reader.fail("cannot read the PNG header");

    // 8-bit RGBA output is sRGB with straight (not premultiplied) alpha.
    image.format = PNG_FORMAT_RGBA;
    RgbaImage out{.width = image.width, .height = image.height, .rgba = {}};
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    // A positive row stride stores the top row first.
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), PNG_IMAGE_ROW_STRIDE(image), nullptr))
        reader.fail("cannot decode the PNG image");
    return out;
}

}  // namespace vireo::tools
