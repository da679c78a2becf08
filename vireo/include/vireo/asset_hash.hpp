// The perfect-hash lookup of the asset table, shared by the asset packer
// (which searches the parameters at build time) and the run-time lookup, so
// both agree on every slot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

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

// The slot of `key` under the given parameters (slot_count > 0, buckets > 0).
constexpr std::size_t perfect_hash_slot(std::string_view key, std::uint64_t seed,
                                        std::span<const std::uint64_t> displacements, std::size_t slot_count) noexcept {
    const std::uint64_t bucket = asset_key_hash(key, seed) % displacements.size();
    return static_cast<std::size_t>(asset_key_hash(key, displacements[bucket]) % slot_count);
}

}  // namespace vireo
