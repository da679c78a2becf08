// The build-time side of the asset table: what the asset packer computes from
// the front-end directory (keys, script hash sources, the perfect-hash
// lookup), kept here so the packer and the run-time lookup agree on it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vireo/result.hpp"

namespace vireo {

// Hash of an asset key for the perfect-hash lookup: FNV-1a over the bytes,
// started from the seed, then a 64-bit finaliser so that nearby seeds give
// unrelated values. Stable across hosts and builds.
constexpr std::uint64_t asset_key_hash(std::string_view key, std::uint64_t seed) noexcept {
    std::uint64_t h = 0xcbf29ce484222325ULL ^ (seed * 0x9e3779b97f4a7c15ULL);
    for (char c : key) {
        h ^= static_cast<std::uint8_t>(c);
        h *= 0x100000001b3ULL;
    }
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

// The key of a file from its path relative to the front-end directory,
// written with '/' between segments: "/" + path ("assets/a.svg" -> "/assets/a.svg").
std::string asset_key(std::string_view generic_relative_path);

// The text with every CR LF pair turned into a single LF.
std::string normalize_line_endings(std::string_view text);

// "'sha256-" + standard base64 (with padding) of the digest + "'".
std::string sha256_hash_source(std::span<const std::uint8_t, 32> digest);

// A minimal perfect hash over a set of distinct keys: displacements.size()
// buckets, one slot per key; slots[s] is the index (into the key list given to
// build_perfect_hash) of the key that lands in slot s.
struct PerfectHash {
    std::uint64_t seed = 0;
    std::vector<std::uint64_t> displacements;
    std::vector<std::uint32_t> slots;
};

// Searches seeds and per-bucket displacements until every key has a slot of
// its own. Fails on duplicate keys.
Result<PerfectHash> build_perfect_hash(std::span<const std::string_view> keys);

// The slot of `key` under the given parameters (slot_count > 0, buckets > 0).
constexpr std::size_t perfect_hash_slot(std::string_view key, std::uint64_t seed,
                                        std::span<const std::uint64_t> displacements,
                                        std::size_t slot_count) noexcept {
    const std::uint64_t bucket = asset_key_hash(key, seed) % displacements.size();
    return static_cast<std::size_t>(asset_key_hash(key, displacements[bucket]) % slot_count);
}

}  // namespace vireo
