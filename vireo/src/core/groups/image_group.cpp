// The `image` and `resources` command groups.
#include "core/groups/image_group.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/models/image_header.hpp"
#include "core/host/os.hpp"
#include "vireo/args.hpp"
#include "vireo/icon.hpp"

namespace vireo {
namespace {

// The largest image file read from a path (64 MiB): a bound on what a page
// can make the shell hold.
constexpr uint64_t kMaxFileBytes = 64ull << 20;

// Reads the whole file into memory. The size is asked for first, so a file over the limit is
// refused before any buffer is allocated.
Result<std::vector<uint8_t>> read_file(std::string_view path) {
    // UTF-8 on every platform (a narrow path would be read in the ANSI code
    // page on Windows).
    const std::filesystem::path file(std::u8string(path.begin(), path.end()));
    // With an error_code, file_size reports a missing or unreadable file here instead of throwing.
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (error) return fail("cannot read " + std::string(path) + ": " + error.message());
    if (size > kMaxFileBytes) return fail("cannot read " + std::string(path) + ": the file is larger than 64 MiB");
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> data(size);
    // A failed open shows up here as well, since reading from a failed stream fails. The length
    // was fixed by file_size: a file that has shrunk since then gives a short read and an error,
    // and one that has grown is read only up to the old size.
    if (!in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(size)))
        return fail("cannot read " + std::string(path));
    return data;
}

// PNG or ICO data, decoded once its header shows a picture of a bounded size.
Result<Image> decoded(std::span<const uint8_t> data) {
    // Only the header's error matters here. The width and height passed on below are those of the
    // decoded picture, and image_from_rgba checks them against its bytes once more.
    if (auto header = read_image_header(data); !header) return Error{header.error()};
    auto picture = os::decode_image(data);
    if (!picture) return Error{picture.error()};
    return image_from_rgba(std::move(picture->rgba), picture->width, picture->height);
}

}  // namespace

Result<Image> image_from_rgba(std::vector<uint8_t> rgba, uint64_t width, uint64_t height) {
    // The range is checked on the 64-bit values, before the casts below. Otherwise a width of
    // 4294967297 would be cut to 1, and 4 bytes with height 1 would pass as a 1 x 1 picture.
    if (width == 0 || height == 0 || width > UINT32_MAX || height > UINT32_MAX)
        return fail("an image needs a width and a height between 1 and 4294967295");
    // The picture is checked while `rgba` is still in place, because the error message needs its
    // size; the bytes move into the image only afterwards. A 2 x 3 picture, for example, takes 24
    // bytes.
    const Icon view{rgba, static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
    if (!view.valid())
        return fail("expected " + std::to_string(width) + " x " + std::to_string(height) + " x 4 bytes of RGBA, got " +
                    std::to_string(rgba.size()));
    Image image;
    image.width = static_cast<uint32_t>(width);
    image.height = static_cast<uint32_t>(height);
    image.rgba = std::move(rgba);
    return image;
}

bool ImageGroup::handle(std::string_view command, Invoke& call, const CommandEnv&) {
    // Shared end of the three commands that make an image: an error is passed to the page, while
    // an image is stored under the calling window and answered with its resource id. It uses up
    // the reply, so it runs once per call.
    auto reply_image = [&](Result<Image> image) {
        if (!image) return std::move(call.reply).reject(image.error());
        std::move(call.reply).resolve(resources_.add(call.window, std::make_shared<Image>(std::move(*image))));
    };
    if (command == "new") {
        auto rgba = args::bytes(call.payload, command, "rgba");
        if (!rgba) return std::move(call.reply).reject(rgba.error()), true;
        auto width = args::unsigned_integer(call.payload, command, "width");
        if (!width) return std::move(call.reply).reject(width.error()), true;
        auto height = args::unsigned_integer(call.payload, command, "height");
        if (!height) return std::move(call.reply).reject(height.error()), true;
        reply_image(image_from_rgba(std::move(*rgba), *width, *height));
    } else if (command == "from_bytes") {
        auto data = args::bytes(call.payload, command, "bytes");
        if (!data) return std::move(call.reply).reject(data.error()), true;
        // Encoded data carries its own dimensions, so unlike `new` this reads no width or height.
        reply_image(decoded(*data));
    } else if (command == "from_path") {
        auto path = args::string(call.payload, command, "path");
        if (!path) return std::move(call.reply).reject(path.error()), true;
        auto data = read_file(*path);
        if (!data) return std::move(call.reply).reject(data.error()), true;
        reply_image(decoded(*data));
    } else if (command == "rgba" || command == "size") {
        auto rid = args::unsigned_integer(call.payload, command, "rid");
        if (!rid) return std::move(call.reply).reject(rid.error()), true;
        auto resource = resources_.get(call.window, *rid);
        if (!resource) return std::move(call.reply).reject(resource.error()), true;
        // A resource table can hold menus as well as images, so an id that exists may still be of
        // another kind; the cast then gives null. `resource` keeps the object alive while the raw
        // pointer is in use.
        const auto* image = dynamic_cast<const Image*>(resource->get());
        if (image == nullptr)
            return std::move(call.reply).reject("resource " + std::to_string(*rid) + " is not an image"), true;
        if (command == "rgba") std::move(call.reply).resolve_bytes(image->rgba);
        else std::move(call.reply).resolve(Json{{"width", image->width}, {"height", image->height}});
    } else {
        // Reached with the reply unused, so the call can still be answered elsewhere.
        return false;
    }
    return true;
}

bool ResourcesGroup::handle(std::string_view command, Invoke& call, const CommandEnv&) {
    // Closing works by window and id alone and never looks at the kind of resource, so the same
    // command serves images and menus.
    if (command != "close") return false;
    auto rid = args::unsigned_integer(call.payload, command, "rid");
    if (!rid) return std::move(call.reply).reject(rid.error()), true;
    if (auto closed = resources_.close(call.window, *rid); !closed)
        return std::move(call.reply).reject(closed.error()), true;
    std::move(call.reply).resolve(nullptr);
    return true;
}

}  // namespace vireo
