// vireo-pack-assets --namespace NS <frontend-dir> <out.cpp>
//
// Packs every file of the front-end directory into a C++ source: one Brotli
// stream (22-bit window) per file under the key "/" + relative path, the
// SHA-256 hash sources of the scripts, and a perfect-hash lookup, all as
// constant arrays that the program reads in place.
#include <brotli/encode.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "packed_file.hpp"

namespace fs = std::filesystem;
using pack_assets::OwnedHash;
using pack_assets::PackedFile;

namespace {

// Base-2 logarithm of the Brotli window: matches can reach back 2^22 - 16 bytes, just under 4 MiB.
constexpr int kWindowBits = 22;

// Binary mode keeps every byte as stored, so sizes and streams match the file on disk. An empty
// file gives an empty vector, not an error.
std::vector<std::uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Lets unique_ptr free the encoder on the throwing paths of brotli_compress too.
struct EncoderDeleter {
    void operator()(BrotliEncoderState* s) const noexcept { BrotliEncoderDestroyInstance(s); }
};

// The streaming encoder writes the configured window into the stream header
// even for tiny or empty inputs, where the one-shot call would pick its own.
std::vector<std::uint8_t> brotli_compress(const std::vector<std::uint8_t>& bytes) {
    std::unique_ptr<BrotliEncoderState, EncoderDeleter> encoder(BrotliEncoderCreateInstance(nullptr, nullptr, nullptr));
    // Parameters must be set before the first compress call; the null test comes first so that a
    // failed creation never reaches them.
    if (!encoder || !BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_QUALITY, BROTLI_MAX_QUALITY) ||
        !BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_LGWIN, kWindowBits))
        throw std::runtime_error("cannot set up the Brotli encoder");

    std::vector<std::uint8_t> out;
    size_t avail_in = bytes.size();
    const uint8_t* next_in = bytes.data();
    // The whole input is in memory, so every call asks to finish; the encoder advances next_in and
    // avail_in itself. A 10000-byte stream needs at least three passes through the 4096-byte
    // chunk. Empty input still enters the loop and yields a valid stream.
    while (!BrotliEncoderIsFinished(encoder.get())) {
        std::array<std::uint8_t, 4096> chunk;
        size_t avail_out = chunk.size();
        uint8_t* next_out = chunk.data();
        if (!BrotliEncoderCompressStream(encoder.get(), BROTLI_OPERATION_FINISH, &avail_in, &next_in, &avail_out,
                                         &next_out, nullptr))
            throw std::runtime_error("Brotli compression failed");
        // next_out now points past the last byte written, so a partly filled chunk adds no stale
        // bytes.
        out.insert(out.end(), chunk.data(), next_out);
    }
    return out;
}

// Hashes the text with CRLF reduced to LF, while the packed stream keeps the original bytes:
// "a\r\nb" and "a\nb" give the same source.
std::string script_hash_source(const std::vector<std::uint8_t>& bytes) {
    const std::string text = vireo::normalize_line_endings({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    std::array<std::uint8_t, 32> digest{};
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
        length != digest.size())
        throw std::runtime_error("SHA-256 failed");
    return vireo::sha256_hash_source(digest);
}

// Purely textual, with forward slashes and UTF-8 on every platform: "dist/js/a.js" under "dist"
// becomes "js/a.js". The copy turns char8_t into plain char.
std::string generic_relative(const fs::path& file, const fs::path& root) {
    const std::u8string text = file.lexically_relative(root).generic_u8string();
    return {text.begin(), text.end()};
}

// Reports every failure by exception. The output is opened only after all files are compressed and
// hashed, so an earlier failure leaves an existing one untouched.
int run(std::string_view ns, const fs::path& root, const fs::path& out_path) {
    if (!fs::is_directory(root)) throw std::runtime_error("not a directory: " + root.string());

    std::vector<std::pair<std::string, fs::path>> found;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        // Directories are not collected but are still descended into; a link to a regular file
        // counts as a file.
        if (item.is_regular_file())
            found.emplace_back(vireo::asset_key(generic_relative(item.path(), root)), item.path());
    }
    // Sorted by key so that the output depends on the files only.
    std::sort(found.begin(), found.end());

    std::vector<PackedFile> files;
    std::vector<OwnedHash> hashes;
    for (const auto& [key, path] : found) {
        const auto bytes = read_file(path);
        if (path.extension() == ".js") hashes.push_back({vireo::HashKind::Script, script_hash_source(bytes)});
        files.push_back({key, bytes.size(), brotli_compress(bytes)});
    }

    // These views point into the strings in files, so files must be complete before this and stay
    // unchanged while keys is used. Sharing its order makes the slot numbers valid indices into
    // files.
    std::vector<std::string_view> keys;
    for (const auto& f : files) keys.push_back(f.key);
    auto phf = vireo::build_perfect_hash(keys);
    if (!phf) throw std::runtime_error(phf.error());

    std::ostringstream source;
    pack_assets::write_asset_source(source, ns, files, *phf, hashes);
    fs::create_directories(out_path.parent_path());
    std::ofstream out(out_path, std::ios::binary | std::ios::trunc);
    out << source.str();
    // Flushing here brings out write errors, such as a full disk, that the destructor would
    // swallow.
    if (!out.flush()) throw std::runtime_error("cannot write " + out_path.string());
    return 0;
}

}  // namespace

// Exits with 2 for wrong arguments, 1 for a failed run and 0 on success.
int main(int argc, char** argv) {
    const std::string usage = "usage: vireo-pack-assets --namespace NS <frontend-dir> <out.cpp>";
    if (argc != 5 || std::string_view(argv[1]) != "--namespace") {
        std::cerr << usage << "\n";
        return 2;
    }
    try {
        return run(argv[2], argv[3], argv[4]);
    } catch (const std::exception& e) {
        std::cerr << "vireo-pack-assets: " << e.what() << "\n";
        return 1;
    }
}
