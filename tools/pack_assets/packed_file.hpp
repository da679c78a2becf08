// One front-end file as the packer hands it to the source writer.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "buildtime/asset_pack.hpp"
#include "vireo/assets.hpp"

namespace pack_assets {

struct PackedFile {
    std::string key;                   // "/assets/a.svg"
    std::size_t original_size = 0;     // bytes before compression
    std::vector<std::uint8_t> stream;  // Brotli stream of the unchanged bytes
};

struct OwnedHash {
    vireo::HashKind kind;
    std::string source;
};

// Writes the C++ source that defines `vireo::AssetTable <ns>::assets()` over
// constant arrays: the streams, the entries in `files` order, the perfect-hash
// parameters and the hash list.
void write_asset_source(std::ostream& out, std::string_view ns, const std::vector<PackedFile>& files,
                        const vireo::PerfectHash& phf, const std::vector<OwnedHash>& hashes);

}  // namespace pack_assets
