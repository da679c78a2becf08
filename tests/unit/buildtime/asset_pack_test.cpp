/*
 * Checks the steps that prepare front-end files for embedding: naming a file by a rooted key,
 * normalizing line endings, encoding bytes and digests as text, and building a perfect hash over
 * the keys. The text steps are compared with fixed input and output pairs. The hash is checked by
 * its properties instead, since the builder may choose any seed that works: expect_perfect builds
 * it and then looks each key up again with the resulting seed and displacements.
 */
#include "buildtime/asset_pack.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <string>

#include "core/text/base64.hpp"

namespace {

TEST(AssetPack, KeysAreRootedRelativePaths) {
    EXPECT_EQ(vireo::asset_key("index.html"), "/index.html");
    EXPECT_EQ(vireo::asset_key("assets/javascript.svg"), "/assets/javascript.svg");
    // Case and spaces survive unchanged, so a lookup has to use the exact spelling of the file's
    // path.
    EXPECT_EQ(vireo::asset_key("Docs/Read Me.TXT"), "/Docs/Read Me.TXT");
}

TEST(AssetPack, OnlyCrLfPairsBecomeLf) {
    // The pair \r\r\n shows that the text is scanned once: the first CR is kept, and the CR LF
    // that the output then contains is not shortened again.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a\r\nb\r\n", "a\nb\n"}, {"\r\r\n", "\r\n"}, {"a\rb", "a\rb"}, {"\n\r", "\n\r"}, {"end\r", "end\r"}, {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(vireo::normalize_line_endings(in), out);
}

TEST(AssetPack, Base64UsesTheStandardAlphabetWithPadding) {
    // RFC 4648, section 10, plus bytes that need '+' and '/'.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xfb\xff", "+/8="},
    };
    for (const auto& [in, out] : cases) {
        // The two bytes fb ff split into the 6-bit values 62, 63 and 60, which are +, / and 8,
        // followed by one padding character.
        EXPECT_EQ(vireo::base64_encode({reinterpret_cast<const std::uint8_t*>(in.data()), in.size()}), out);
    }
}

TEST(AssetPack, HashSourceOfAKnownDigest) {
    // SHA-256("abc"), the FIPS 180-2 example.
    const std::array<std::uint8_t, 32> digest = {0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea, 0x41, 0x41, 0x40,
                                                 0xde, 0x5d, 0xae, 0x22, 0x23, 0xb0, 0x03, 0x61, 0xa3, 0x96, 0x17,
                                                 0x7a, 0x9c, 0xb4, 0x10, 0xff, 0x61, 0xf2, 0x00, 0x15, 0xad};
    // The single quotes belong to the result, because a content security policy expects a hash
    // source to be quoted.
    EXPECT_EQ(vireo::sha256_hash_source(digest), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
}

// Every key of the set lands in a slot of its own that names it back.
void expect_perfect(const std::vector<std::string>& names) {
    // The views point into names, which has to outlive every use of keys in this function.
    const std::vector<std::string_view> keys(names.begin(), names.end());
    const auto phf = vireo::build_perfect_hash(keys);
    ASSERT_TRUE(phf.ok()) << phf.error();
    ASSERT_EQ(phf->slots.size(), keys.size());
    std::vector<std::uint32_t> sorted = phf->slots;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::uint32_t> all(keys.size());
    std::iota(all.begin(), all.end(), 0u);
    // Sorted slots equal to 0, 1, 2 and so on prove that each key index occurs exactly once, so no
    // two keys share a slot and none is lost.
    EXPECT_EQ(sorted, all);
    for (std::uint32_t i = 0; i < keys.size(); ++i) {
        const auto slot = vireo::perfect_hash_slot(keys[i], phf->seed, phf->displacements, keys.size());
        // The lookup needs the same seed, displacements and key count as the build; the slot then
        // holds the index of the key in the input order.
        EXPECT_EQ(phf->slots[slot], i) << keys[i];
    }
}

TEST(AssetPack, PerfectHashIsCollisionFree) {
    expect_perfect({"/index.html"});
    expect_perfect({"/assets/framework.svg", "/assets/javascript.svg", "/index.html", "/main.js", "/styles.css"});
    // Keys that differ in one byte only, and a larger set.
    expect_perfect({"/a", "/b", "/c", "/A", "/B", "/C", "/a/", "/a.", ""});
    std::vector<std::string> many;
    for (int i = 0; i < 2000; ++i) many.push_back("/static/chunk-" + std::to_string(i) + ".js");
    expect_perfect(many);
}

TEST(AssetPack, PerfectHashRefusesDuplicatesAndAcceptsNoKeys) {
    const std::vector<std::string_view> dup = {"/a.js", "/b.js", "/a.js"};
    const auto failed = vireo::build_perfect_hash(dup);
    ASSERT_FALSE(failed.ok());
    // The message has to name the repeated key, so that whoever runs the build can find the file.
    EXPECT_NE(failed.error().find("/a.js"), std::string::npos);

    const auto none = vireo::build_perfect_hash({});
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none->slots.empty());
}

}  // namespace
