// The build-time side of the asset table: what the asset packer computes from
// the front-end directory (keys, script hash sources, the perfect-hash
// lookup). The hash itself is shared with the run-time lookup
// (vireo/asset_hash.hpp).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vireo/asset_hash.hpp"
#include "vireo/result.hpp"

namespace vireo {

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

}  // namespace vireo
