// vireo-decode-icon: turns the first image of the application's icon file into
// the default window icon, compiled into the executable.
//
//   vireo-decode-icon --namespace NS <icon.ico> <out.cpp>
//
// The first image must be a 32x32 PNG stream; the output defines
// `std::optional<vireo::Icon> NS::default_icon()`.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ico_directory.hpp"
#include "icon_source.hpp"
#include "png_rgba.hpp"

namespace {

namespace fs = std::filesystem;
using vireo::tools::RgbaImage;

constexpr std::string_view usage = "usage: vireo-decode-icon --namespace NS <icon.ico> <out.cpp>";
// The window icon the shell hands to windows without an icon of their own.
constexpr uint32_t icon_side = 32;

struct Options {
    std::string ns;
    fs::path ico;
    fs::path out;
};

// Accepts the option and the two paths in any order; a repeated --namespace keeps the last value.
// Throws on bad input, so a returned Options has all three fields set from arguments.
Options parse_options(int argc, char** argv) {
    Options options;
    std::vector<std::string_view> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // When --namespace is the last argument it has no value, so it falls through to the next
        // branch and is reported as an unknown option.
        if (arg == "--namespace" && i + 1 < argc) options.ns = argv[++i];
        else if (arg.starts_with("--")) throw std::runtime_error("unknown option " + std::string(arg));
        else positional.push_back(arg);
    }
    if (options.ns.empty() || positional.size() != 2) throw std::runtime_error(std::string(usage));
    // The name is passed on to become part of generated C++ source, so it must have the form of a
    // qualified name: a::b passes, while ::a, a:: and a-b are refused.
    static const std::regex qualified_name("[A-Za-z_][A-Za-z0-9_]*(::[A-Za-z_][A-Za-z0-9_]*)*");
    if (!std::regex_match(options.ns, qualified_name))
        throw std::runtime_error("not a C++ namespace name: " + options.ns);
    options.ico = positional[0];
    options.out = positional[1];
    return options;
}

std::vector<uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path.string());
    // Stream buffer iterators take the bytes as they are, where formatted reads would skip
    // whitespace.
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) throw std::runtime_error("cannot read " + path.string());
    return bytes;
}

// Writes beside the target and renames, so a failed run never leaves a
// half-written source that looks up to date.
void write_file(const fs::path& path, std::string_view text) {
    // A bare file name has no parent, and there is then no directory to create.
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    fs::path temp = path;
    // The suffix goes after the full name, out.cpp becoming out.cpp.tmp, so the temporary file
    // shares the target's directory and the rename need not cross file systems.
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Flushing here brings out write errors that the destructor would swallow. A failed open
        // or write also leaves the stream in a failed state, so this one test covers them too.
        if (!out.flush()) throw std::runtime_error("cannot write " + temp.string());
    }
    // The inner scope has closed the stream by now; Windows can refuse to rename a file that is
    // still open.
    fs::rename(temp, path);
}

RgbaImage first_icon_image(const fs::path& ico) {
    // Must stay alive until decoding is done, because the image data below points into it.
    const std::vector<uint8_t> file = read_file(ico);
    const auto images = vireo::tools::read_ico_directory(file);
    // There is a first element, because read_ico_directory throws on a count of zero.
    const auto& first = images.front();
    if (!vireo::tools::is_png(first.data)) throw std::runtime_error("the first image is not a PNG stream");
    if (first.width != icon_side || first.height != icon_side)
        throw std::runtime_error("the first image is listed as " + std::to_string(first.width) + "x" +
                                 std::to_string(first.height) + ", not 32x32");

    RgbaImage image = vireo::tools::decode_png_rgba(first.data);
    // The directory entry and the PNG stream each state a size, and they can disagree, so the
    // decoded size is checked as well.
    if (image.width != icon_side || image.height != icon_side)
        throw std::runtime_error("the first image is " + std::to_string(image.width) + "x" +
                                 std::to_string(image.height) + " pixels, not 32x32");
    // 32 * 32 pixels at 4 bytes each make 4096 bytes.
    if (image.rgba.size() != size_t{icon_side} * icon_side * 4)
        throw std::runtime_error("the first image decodes to " + std::to_string(image.rgba.size()) +
                                 " bytes, not 4096");
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const Options options = parse_options(argc, argv);
        // The inner handler puts the icon path in front of the message. Argument errors are thrown
        // before it and reach the outer handler without a path.
        try {
            const RgbaImage image = first_icon_image(options.ico);
            write_file(options.out, vireo::tools::icon_source(options.ns, image));
        } catch (const std::exception& e) {
            throw std::runtime_error(options.ico.string() + ": " + e.what());
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vireo-decode-icon: %s\n", e.what());
        return 1;
    }
}
