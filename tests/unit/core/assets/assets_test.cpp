/*
 * Checks that packed files come back byte for byte from an asset table and that broken Brotli
 * streams yield no value instead of partial data. The fixture compresses the given contents and
 * hands out a table over them, which the tests query by key. Decoding is also run on several
 * threads at once, because memory is reused between decodes. The last test covers how policy
 * hashes for the whole table are joined with those of a single page.
 */
#include "vireo/assets.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/asset_fixture.hpp"

namespace {

// Content that does not compress, so that its stream spans several 4096-byte
// input windows and its output many output windows.
std::string noise(std::size_t size) {
    std::string s(size, '\0');
    // The state must start at a non-zero value, since shifts and XORs would keep zero at zero for
    // good. The fixed seed makes each run produce the same bytes, and a shorter result is a prefix
    // of a longer one.
    std::uint32_t x = 2463534242u;
    for (char& c : s) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return s;
}

TEST(AssetTable, GetFindsExactKeysOnly) {
    const std::string big = noise(50'000);
    const fixture::Table files({{"/index.html", "<!doctype html>\r\n"}, {"/big.bin", big}, {"/empty.txt", ""}});
    const vireo::AssetTable table = files.table();

    EXPECT_EQ(table.get("/index.html"), fixture::bytes_of("<!doctype html>\r\n"));
    EXPECT_EQ(table.get("/big.bin"), fixture::bytes_of(big));
    // An empty file is present with no bytes, which is different from the missing value that an
    // unknown key gives.
    EXPECT_EQ(table.get("/empty.txt"), std::vector<std::uint8_t>{});
    // Near misses: wrong case, a shortened name, no leading slash, a trailing space, the empty key
    // and the bare root. The table does no fallback of its own.
    for (std::string_view absent : {"/INDEX.HTML", "/index.htm", "index.html", "/index.html ", "", "/"}) {
        EXPECT_EQ(table.find(absent), nullptr) << absent;
        EXPECT_FALSE(table.get(absent).has_value()) << absent;
    }
    EXPECT_FALSE(vireo::AssetTable{}.get("/index.html").has_value());
}

TEST(AssetTable, DamagedStreamsGiveNothing) {
    const std::string text = noise(9'000);
    const auto good = fixture::brotli(text);

    auto truncated = good;
    truncated.resize(good.size() - 1);
    auto trailing = good;
    // The stream before the extra byte is complete, so this demands that the decoder also insists
    // on having consumed all of its input.
    trailing.push_back(0);
    const std::vector<std::uint8_t> header_only = {good[0]};

    EXPECT_EQ(vireo::brotli_decompress(good), fixture::bytes_of(text));
    EXPECT_FALSE(vireo::brotli_decompress(truncated).has_value());
    EXPECT_FALSE(vireo::brotli_decompress(trailing).has_value());
    EXPECT_FALSE(vireo::brotli_decompress(header_only).has_value());
    EXPECT_FALSE(vireo::brotli_decompress({}).has_value());
}

// Decoders keep their memory blocks per thread for the next decode: streams
// of different sizes, damaged ones among them, decoded in turn on several
// threads at once must each still give exactly their own bytes.
TEST(AssetTable, DecodesInTurnOnSeveralThreadsGiveTheirOwnBytes) {
    const std::string small = "<!doctype html>\r\n", big = noise(50'000), mid = std::string(20'000, 'a') + noise(3'000);
    const std::vector<std::vector<std::uint8_t>> streams = {fixture::brotli(small), fixture::brotli(big),
                                                            fixture::brotli(mid)};
    auto damaged = streams[1];
    damaged.resize(damaged.size() / 2);
    // One counter for each thread: the threads write to different elements and so need no lock,
    // and the main thread reads them after the joins.
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while earlier threads are still
        // running.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 50; ++round) {
                // Each thread starts at a different stream and moves on by one each round: thread
                // 1 decodes big, mid, small and so on. A missing value also counts as unequal, so
                // a failed decode is recorded as wrong.
                wrong[t] += vireo::brotli_decompress(streams[(round + t) % 3]) !=
                            fixture::bytes_of((round + t) % 3 == 0   ? small
                                              : (round + t) % 3 == 1 ? big
                                                                     : mid);
                // The cut stream is decoded between good ones so that whatever a failed decode
                // leaves behind meets the next round.
                wrong[t] += vireo::brotli_decompress(damaged).has_value();
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

TEST(AssetTable, ScriptHashesJoinListAndPageEntries) {
    const std::vector<vireo::HashSource> list = {{vireo::HashKind::Script, "'sha256-a'"},
                                                 {vireo::HashKind::Style, "'sha256-b'"}};
    const std::vector<vireo::HashSource> page = {{vireo::HashKind::Script, "'sha256-c'"}};
    const fixture::Table files({{"/index.html", "x"}, {"/other.html", "y"}}, list, {{"/index.html", page}});
    const vireo::AssetTable table = files.table();

    // The shared list comes first, styles included, followed by the page's own entries. A key
    // without page entries, even one that is not in the table, gets just the list.
    EXPECT_EQ(table.script_hashes("/index.html"), (std::vector<vireo::HashSource>{list[0], list[1], page[0]}));
    EXPECT_EQ(table.script_hashes("/other.html"), list);
    EXPECT_EQ(table.script_hashes("/INDEX.HTML"), list);
}

}  // namespace
