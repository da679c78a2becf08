/*
 * Turns front-end paths, text and digests into the values an asset table is built from. The
 * perfect hash is found in two levels: the seed hashes a key to a bucket, and that bucket's
 * displacement, used as the seed of the same hash, sends the key to its slot. build_perfect_hash
 * tries seeds in turn and place_buckets fills the slots under each. A lookup must repeat both
 * steps with the same hash and table sizes.
 */
#include "buildtime/asset_pack.hpp"

#include <algorithm>
#include <numeric>

#include "core/text/base64.hpp"

namespace vireo {
namespace {

// Average keys per bucket: small buckets make each displacement search short.
constexpr std::size_t kKeysPerBucket = 4;
constexpr std::uint64_t kMaxDisplacement = std::uint64_t{1} << 24;
constexpr std::uint64_t kMaxSeeds = 64;

// Tries to place every bucket under one seed; false when some bucket finds no
// displacement that puts all its keys into free slots.
bool place_buckets(std::span<const std::string_view> keys, PerfectHash& phf) {
    const std::size_t n = keys.size();
    const std::size_t bucket_count = phf.displacements.size();
    std::vector<std::vector<std::uint32_t>> buckets(bucket_count);
    // Buckets hold indices into `keys`, so the slots later refer to the caller's order.
    for (std::uint32_t i = 0; i < n; ++i) buckets[asset_key_hash(keys[i], phf.seed) % bucket_count].push_back(i);

    // Largest buckets first, while most slots are still free.
    std::vector<std::size_t> order(bucket_count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return buckets[a].size() > buckets[b].size(); });

    std::vector<bool> taken(n, false);
    std::vector<std::size_t> chosen;
    for (std::size_t b : order) {
        const auto& members = buckets[b];
        // The order is by falling size, so every bucket after the first empty one is empty too and
        // keeps displacement 0.
        if (members.empty()) break;
        bool placed = false;
        for (std::uint64_t d = 0; d < kMaxDisplacement && !placed; ++d) {
            chosen.clear();
            placed = true;
            for (std::uint32_t i : members) {
                const std::size_t slot = asset_key_hash(keys[i], d) % n;
                // `taken` changes only once a whole bucket fits, so clashes between keys of the
                // same bucket show up only in `chosen`.
                if (taken[slot] || std::find(chosen.begin(), chosen.end(), slot) != chosen.end()) {
                    placed = false;
                    break;
                }
                chosen.push_back(slot);
            }
            if (placed) {
                phf.displacements[b] = d;
                for (std::size_t k = 0; k < members.size(); ++k) {
                    taken[chosen[k]] = true;
                    phf.slots[chosen[k]] = members[k];
                }
            }
        }
        if (!placed) return false;
    }
    return true;
}

}  // namespace

std::string asset_key(std::string_view generic_relative_path) {
    std::string key = "/";
    key += generic_relative_path;
    return key;
}

std::string normalize_line_endings(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only the CR directly before an LF is dropped: "a\r\r\nb" becomes "a\r\nb", and a lone CR
        // stays.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

std::string sha256_hash_source(std::span<const std::uint8_t, 32> digest) {
    return "'sha256-" + base64_encode(digest) + "'";
}

Result<PerfectHash> build_perfect_hash(std::span<const std::string_view> keys) {
    std::vector<std::string_view> sorted(keys.begin(), keys.end());
    std::sort(sorted.begin(), sorted.end());
    // Equal keys hash alike under every seed, so no search could separate them.
    if (auto dup = std::adjacent_find(sorted.begin(), sorted.end()); dup != sorted.end())
        return fail("duplicate asset key " + std::string(*dup));

    PerfectHash phf;
    if (keys.empty()) return phf;
    // Rounds up: 9 keys give (9 + 3) / 4 = 3 buckets.
    const std::size_t bucket_count = (keys.size() + kKeysPerBucket - 1) / kKeysPerBucket;
    for (std::uint64_t seed = 0; seed < kMaxSeeds; ++seed) {
        phf.seed = seed;
        // A failed seed leaves some buckets placed, so both tables start afresh.
        phf.displacements.assign(bucket_count, 0);
        phf.slots.assign(keys.size(), 0);
        if (place_buckets(keys, phf)) return phf;
    }
    return fail("no perfect hash found for " + std::to_string(keys.size()) + " asset keys");
}

}  // namespace vireo
