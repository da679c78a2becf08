#include "vireo/assets.hpp"

#include <brotli/decode.h>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <vector>

#include "vireo/asset_hash.hpp"

namespace vireo {
namespace {

constexpr std::size_t kWindow = 4096;

// The decoder's state, ring buffer and tables are the same few sizes for
// every request; each thread keeps the blocks of its last decodes for the
// next one, instead of going through malloc for several kilobytes each time.
class BlockCache {
public:
    BlockCache() = default;
    BlockCache(const BlockCache&) = delete;
    BlockCache& operator=(const BlockCache&) = delete;
    ~BlockCache() {
        for (const Block& b : blocks_) std::free(header_of(b.data));
    }

    void* take(std::size_t size) {
        for (std::size_t i = 0; i < blocks_.size(); ++i) {
            if (blocks_[i].size != size) continue;
            void* data = blocks_[i].data;
            held_ -= size;
            blocks_[i] = blocks_.back();
            blocks_.pop_back();
            return data;
        }
        // Sizes are remembered by the cache, not by malloc.
        auto* block = static_cast<std::size_t*>(std::malloc(size + kHeader));
        if (block == nullptr) return nullptr;
        *block = size;
        return reinterpret_cast<std::byte*>(block) + kHeader;
    }

    void give(void* data) {
        if (data == nullptr) return;
        std::size_t* block = header_of(data);
        const std::size_t size = *block;
        if (blocks_.size() < kMaxBlocks && held_ + size <= kMaxHeld) {
            blocks_.push_back(Block{size, data});
            held_ += size;
            return;
        }
        std::free(block);
    }

private:
    // Keeps blocks 16-byte aligned, as malloc's are.
    static constexpr std::size_t kHeader = 16;
    static constexpr std::size_t kMaxBlocks = 32;
    static constexpr std::size_t kMaxHeld = std::size_t{1} << 20;
    static std::size_t* header_of(void* data) {
        return reinterpret_cast<std::size_t*>(static_cast<std::byte*>(data) - kHeader);
    }
    struct Block {
        std::size_t size;
        void* data;
    };
    std::vector<Block> blocks_;
    std::size_t held_ = 0;
};

BlockCache& block_cache() {
    thread_local BlockCache cache;
    return cache;
}

void* cached_alloc(void*, std::size_t size) { return block_cache().take(size); }
void cached_free(void*, void* data) { block_cache().give(data); }

struct DecoderDeleter {
    void operator()(BrotliDecoderState* s) const noexcept { BrotliDecoderDestroyInstance(s); }
};
using Decoder = std::unique_ptr<BrotliDecoderState, DecoderDeleter>;

}  // namespace

std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> stream) {
    Decoder decoder(BrotliDecoderCreateInstance(cached_alloc, cached_free, nullptr));
    if (!decoder) return std::nullopt;

    std::vector<std::uint8_t> out;
    out.reserve(stream.size());
    std::size_t offset = 0;
    std::size_t avail_in = 0;
    const std::uint8_t* next_in = stream.data();
    for (;;) {
        if (avail_in == 0 && offset < stream.size()) {
            next_in = stream.data() + offset;
            avail_in = std::min(kWindow, stream.size() - offset);
            offset += avail_in;
        }
        // No output space of our own: the output is taken from the decoder's
        // buffer a window at a time, which saves copying it twice.
        std::size_t avail_out = 0;
        const BrotliDecoderResult r = BrotliDecoderDecompressStream(decoder.get(), &avail_in, &next_in, &avail_out,
                                                                    nullptr, nullptr);
        bool took = false;
        while (BrotliDecoderHasMoreOutput(decoder.get())) {
            std::size_t size = kWindow;
            const std::uint8_t* data = BrotliDecoderTakeOutput(decoder.get(), &size);
            out.insert(out.end(), data, data + size);
            took = true;
        }
        switch (r) {
        case BROTLI_DECODER_RESULT_SUCCESS:
            // Trailing bytes after the stream's last block make it invalid.
            if (avail_in != 0 || offset != stream.size()) return std::nullopt;
            return out;
        case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
            if (!took) return std::nullopt;  // no progress: never expected, never looped on
            break;
        case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
            // The decoder took all it was given; with nothing left the stream is truncated.
            if (offset == stream.size()) return std::nullopt;
            break;
        default: return std::nullopt;
        }
    }
}

const AssetEntry* AssetTable::find(std::string_view key) const noexcept {
    if (entries_.empty() || index_.slots.empty() || index_.displacements.empty()) return nullptr;
    const std::size_t slot = perfect_hash_slot(key, index_.seed, index_.displacements, index_.slots.size());
    const std::uint32_t i = index_.slots[slot];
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
