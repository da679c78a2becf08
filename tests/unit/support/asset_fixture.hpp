// A small asset table for tests, built the way the packer builds one: real
// Brotli streams with a 22-bit window and a perfect-hash lookup, owned here.
#pragma once

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "buildtime/asset_pack.hpp"
#include "vireo/assets.hpp"

namespace fixture {

inline std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

inline std::vector<std::uint8_t> brotli(std::string_view content) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(content.size()) + 16);
    std::size_t size = out.size();
    const bool ok = BrotliEncoderCompress(BROTLI_MAX_QUALITY, 22, BROTLI_MODE_GENERIC, content.size(),
                                          reinterpret_cast<const std::uint8_t*>(content.data()), &size, out.data());
    EXPECT_TRUE(ok);
    out.resize(size);
    return out;
}

struct File {
    std::string key;
    std::string content;
    // Stored as a stream cut short, so that it does not decompress.
    bool corrupt = false;
};

class Table {
public:
    explicit Table(const std::vector<File>& files, std::vector<vireo::HashSource> hashes = {},
                   std::vector<vireo::PageHashes> pages = {})
        : hashes_(std::move(hashes)), pages_(std::move(pages)) {
        std::vector<std::string_view> keys;
        for (const File& f : files) {
            keys_.push_back(f.key);
            auto stream = brotli(f.content);
            if (f.corrupt) stream.resize(stream.size() / 2);
            streams_.push_back(std::move(stream));
        }
        for (std::size_t i = 0; i < files.size(); ++i) {
            entries_.push_back({keys_[i], streams_[i]});
            keys.push_back(keys_[i]);
        }
        auto phf = vireo::build_perfect_hash(keys);
        EXPECT_TRUE(phf.ok());
        if (phf) phf_ = std::move(*phf);
    }
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    vireo::AssetTable table() const {
        return vireo::AssetTable(entries_, vireo::AssetIndex{phf_.seed, phf_.displacements, phf_.slots}, hashes_,
                                 pages_);
    }

private:
    std::deque<std::string> keys_;  // stable addresses for the entries' views
    std::vector<std::vector<std::uint8_t>> streams_;
    std::vector<vireo::AssetEntry> entries_;
    vireo::PerfectHash phf_;
    std::vector<vireo::HashSource> hashes_;
    std::vector<vireo::PageHashes> pages_;
};

}  // namespace fixture
