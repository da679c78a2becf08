/*
 * Finds packed assets by key and inflates their Brotli streams. A lookup hashes the key to a slot,
 * reads an entry index from that slot and compares the entry's own key before accepting it.
 * Decompression feeds the decoder in windows and collects its output until the stream ends. A
 * failure at either stage comes back as an empty optional, so callers of get cannot tell an
 * unknown key from a damaged stream.
 */
#include "vireo/assets.hpp"

#include <brotli/decode.h>

#include <array>
#include <memory>

#include "vireo/asset_pack.hpp"

namespace vireo {
namespace {

constexpr std::size_t kWindow = 4096;

struct DecoderDeleter {
    void operator()(BrotliDecoderState* s) const noexcept { BrotliDecoderDestroyInstance(s); }
};
using Decoder = std::unique_ptr<BrotliDecoderState, DecoderDeleter>;

}  // namespace

std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> stream) {
    Decoder decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!decoder) return std::nullopt;

    std::vector<std::uint8_t> out;
    out.reserve(stream.size());
    std::array<std::uint8_t, kWindow> window;
    std::size_t offset = 0;
    std::size_t avail_in = 0;
    const std::uint8_t* next_in = stream.data();
    for (;;) {
        // Refills only once the decoder has used up the last window. offset counts bytes handed
        // over, not bytes consumed: a 5000-byte stream goes in as 4096 and then 904.
        if (avail_in == 0 && offset < stream.size()) {
            next_in = stream.data() + offset;
            avail_in = std::min(kWindow, stream.size() - offset);
            offset += avail_in;
        }
        std::size_t avail_out = window.size();
        std::uint8_t* next_out = window.data();
        const BrotliDecoderResult r =
            BrotliDecoderDecompressStream(decoder.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
        // The decoder moved next_out past what it wrote, so only that part is appended. This comes
        // before the switch because the final, successful call can produce output too.
        out.insert(out.end(), window.data(), next_out);
        switch (r) {
        case BROTLI_DECODER_RESULT_SUCCESS:
            // Trailing bytes after the stream's last block make it invalid.
            if (avail_in != 0 || offset != stream.size()) return std::nullopt;
            return out;
        case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
            break;
        case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
            // The decoder took all it was given; with nothing left the stream is truncated.
            if (offset == stream.size()) return std::nullopt;
            break;
        default:
            return std::nullopt;
        }
    }
}

const AssetEntry* AssetTable::find(std::string_view key) const noexcept {
    if (entries_.empty() || index_.slots.empty() || index_.displacements.empty()) return nullptr;
    const std::size_t slot = perfect_hash_slot(key, index_.seed, index_.displacements, index_.slots.size());
    const std::uint32_t i = index_.slots[slot];
    // An unknown key still hashes to some slot, so the key comparison is what rejects it.
    if (i >= entries_.size() || entries_[i].key != key) return nullptr;
    return &entries_[i];
}

std::optional<std::vector<std::uint8_t>> AssetTable::get(std::string_view key) const {
    const AssetEntry* entry = find(key);
    if (entry == nullptr) return std::nullopt;
    return brotli_decompress(entry->stream);
}

std::vector<HashSource> AssetTable::script_hashes(std::string_view page_key) const {
    std::vector<HashSource> out(hashes_.begin(), hashes_.end());
    for (const PageHashes& page : page_hashes_) {
        if (page.page == page_key) out.insert(out.end(), page.sources.begin(), page.sources.end());
    }
    return out;
}

}  // namespace vireo
