// The packed front-end as the program ships it: every file of src/ under its
// key, each stream written with a 22-bit window and decompressing to the
// file's exact bytes, and the hash of the page script in the hash list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "core/assets/scheme.hpp"
#include "generated.hpp"
#include "buildtime/asset_pack.hpp"

#ifdef MORVELA_TEST_SHA256
#include <openssl/evp.h>
#endif

namespace {

namespace fs = std::filesystem;
// Root for both sides of the comparisons: keys are paths relative to it, and expected bytes are
// read from below it.
const fs::path kFrontend = fs::path(MORVELA_SOURCE_DIR) / "src";

// Binary mode keeps CR LF pairs as they are on every platform, which the byte comparisons need. A
// file that cannot be opened gives an empty vector, not an error.
std::vector<std::uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The WBITS field at the start of a Brotli stream (RFC 7932, section 9.1).
int window_bits(std::span<const std::uint8_t> stream) {
    // An empty stream has no header to read, so it gets -1, which no valid window size equals.
    if (stream.empty()) return -1;
    const unsigned b = stream[0] | (stream.size() > 1 ? stream[1] << 8 : 0);
    // The field has a variable length and is read from the lowest bit up; a clear first bit is the
    // whole code for 16.
    if ((b & 1) == 0) return 16;
    // Three more bits give 18 to 24. A first byte of 0x0B has bit 0 set and n = 5, so the result
    // is 17 + 5 = 22.
    if (const unsigned n = (b >> 1) & 7; n != 0) return 17 + static_cast<int>(n);
    const unsigned m = (b >> 4) & 7;
    if (m == 1) return -1;  // large-window streams are not standard Brotli
    // With n zero, the next three bits decide: 0 means 17, and 2 to 7 mean 10 to 15.
    return m == 0 ? 17 : 8 + static_cast<int>(m);
}

TEST(PackedAssets, HoldEveryFrontendFileUnderItsKey) {
    std::set<std::string> expected;
    for (const auto& item : fs::recursive_directory_iterator(kFrontend)) {
        // generic_string uses forward slashes on every platform, so src/assets/framework.svg
        // becomes "/assets/framework.svg". Directories have no entry of their own.
        if (item.is_regular_file()) expected.insert("/" + item.path().lexically_relative(kFrontend).generic_string());
    }
    std::set<std::string> packed;
    for (const auto& entry : morvela::generated::assets().entries()) packed.emplace(entry.key);
    // Comparing whole sets catches a file that was not packed as well as an entry whose file is
    // gone.
    EXPECT_EQ(packed, expected);
    // These keys are spelled out because the comparison above would still pass if one of the files
    // vanished from src/ and the pack together.
    for (const char* key :
         {"/index.html", "/styles.css", "/main.js", "/assets/framework.svg", "/assets/javascript.svg"})
        EXPECT_EQ(packed.count(key), 1u) << key;
}

TEST(PackedAssets, StreamsUseA22BitWindowAndRoundTrip) {
    const vireo::AssetTable table = morvela::generated::assets();
    ASSERT_FALSE(table.empty());
    for (const auto& entry : table.entries()) {
        SCOPED_TRACE(std::string(entry.key));
        EXPECT_EQ(window_bits(entry.stream), 22);
        // Compares addresses: the lookup must lead to this very entry, so two entries under one
        // key would fail.
        EXPECT_EQ(table.find(entry.key), &entry);
        const auto content = table.get(entry.key);
        ASSERT_TRUE(content.has_value());
        // The leading slash has to go, since joining an absolute path would replace kFrontend
        // instead of extending it.
        EXPECT_EQ(*content, read_file(kFrontend / fs::path(entry.key.substr(1))));
    }
    // Line endings are stored as they are in the files.
    const auto script = table.get("/main.js");
    ASSERT_TRUE(script.has_value());
    EXPECT_NE(std::string(script->begin(), script->end()).find("\r\n"), std::string::npos);
}

TEST(PackedAssets, ServedWithTheirContentTypes) {
    const vireo::AssetTable table = morvela::generated::assets();
    const vireo::SecurityConfig security = morvela::generated::config().app.security;
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/index.html", "text/html"},
        {"/styles.css", "text/css"},
        {"/main.js", "text/javascript"},
        {"/assets/framework.svg", "image/svg+xml"},
        {"/assets/javascript.svg", "image/svg+xml"},
    };
    for (const auto& [key, type] : cases) {
        // Goes through the same table and the shipped security settings, so the body must again
        // equal the file on disk.
        const auto r = vireo::serve_asset(table, security, "vireo://localhost" + key, "http://vireo.localhost");
        EXPECT_EQ(r.status, 200) << key;
        EXPECT_EQ(r.body, read_file(kFrontend / key.substr(1))) << key;
        bool has_policy = false;
        std::string content_type;
        for (const auto& [name, value] : r.headers) {
            has_policy = has_policy || name == "Content-Security-Policy";
            if (name == "Content-Type") content_type = value;
        }
        EXPECT_EQ(content_type, type) << key;
        // With the shipped configuration no response, not even the page itself, carries a policy
        // header.
        EXPECT_FALSE(has_policy) << key;
    }
}

#ifdef MORVELA_TEST_SHA256
// Hashes the text and leaves the form of the source expression to the library, so the expected
// string is built the same way as the packed one.
std::string sha256_source(std::string_view text) {
    std::array<std::uint8_t, 32> digest{};
    unsigned int length = 0;
    EXPECT_EQ(EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha256(), nullptr), 1);
    return vireo::sha256_hash_source(digest);
}
#endif

TEST(PackedAssets, HashListHoldsThePageScriptWithLfLineEndings) {
#ifndef MORVELA_TEST_SHA256
    GTEST_SKIP() << "no SHA-256 implementation in this build";
#else
    const vireo::AssetTable table = morvela::generated::assets();
    const auto bytes = read_file(kFrontend / "main.js");
    const std::string raw(bytes.begin(), bytes.end());
    const std::string expected = sha256_source(vireo::normalize_line_endings(raw));

    // Asserted, not just expected, because the lines below index the first element.
    ASSERT_EQ(table.hashes().size(), 1u);
    EXPECT_EQ(table.hashes()[0].kind, vireo::HashKind::Script);
    EXPECT_EQ(table.hashes()[0].source, expected);
    // Shows that the line endings matter to the hash. If main.js were saved with LF alone, both
    // hashes would be equal and this check would fail.
    EXPECT_NE(table.hashes()[0].source, sha256_source(raw));  // the file has CR LF endings
    EXPECT_TRUE(table.page_hashes().empty());
    EXPECT_EQ(table.script_hashes("/index.html").size(), 1u);
#endif
}

}  // namespace
