// The packaged front-end: a read-only table from asset key ("/index.html")
// to a Brotli stream, generated at build time and read in place. The table is
// a view over constant data: copying it copies a few spans, and looking a key
// up needs no construction and no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vireo {

// What a content-security-policy hash source covers.
enum class HashKind : std::uint8_t { Script, Style };

// One hash source, "'sha256-<base64>'" with the quotes, and its kind.
struct HashSource {
    HashKind kind = HashKind::Script;
    std::string_view source;
    bool operator==(const HashSource&) const = default;
};

// One packaged file: its key and the Brotli stream of its bytes.
struct AssetEntry {
    std::string_view key;
    std::span<const std::uint8_t> stream;
};

// Further hash sources for the inline scripts and styles of one HTML page.
struct PageHashes {
    std::string_view page;
    std::span<const HashSource> sources;
};

// The perfect-hash lookup computed by the packer (see asset_pack.hpp): a key
// falls into bucket asset_key_hash(key, seed) % displacements.size(), and
// lands in slot asset_key_hash(key, displacements[bucket]) % slots.size(),
// which names its entry.
struct AssetIndex {
    std::uint64_t seed = 0;
    std::span<const std::uint64_t> displacements;
    std::span<const std::uint32_t> slots;
};

class AssetTable {
public:
    // The empty table.
    constexpr AssetTable() = default;
    constexpr AssetTable(std::span<const AssetEntry> entries, AssetIndex index, std::span<const HashSource> hashes,
                         std::span<const PageHashes> page_hashes = {}) noexcept
        : entries_(entries), index_(index), hashes_(hashes), page_hashes_(page_hashes) {}

    // The entry stored under `key` (compared byte for byte), if any.
    const AssetEntry* find(std::string_view key) const noexcept;

    // The decompressed content of `key` in a new buffer; nothing when the key
    // is absent or its stream does not decompress.
    std::optional<std::vector<std::uint8_t>> get(std::string_view key) const;

    // The hash sources of the table's list followed by those listed for
    // `page_key` in the per-page map.
    std::vector<HashSource> script_hashes(std::string_view page_key) const;

    std::span<const AssetEntry> entries() const noexcept { return entries_; }
    std::span<const HashSource> hashes() const noexcept { return hashes_; }
    std::span<const PageHashes> page_hashes() const noexcept { return page_hashes_; }
    bool empty() const noexcept { return entries_.empty(); }
    std::size_t size() const noexcept { return entries_.size(); }

private:
    std::span<const AssetEntry> entries_;
    AssetIndex index_;
    std::span<const HashSource> hashes_;
    std::span<const PageHashes> page_hashes_;
};

// Decompresses one complete Brotli stream into a new buffer, streaming input
// and output through 4096-byte windows; nothing when the stream is corrupt or
// truncated.
std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> stream);

}  // namespace vireo
