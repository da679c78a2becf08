/*
 * Checks grouping of paths by parent folder and the canonicalising of path texts. Grouping is
 * tested on literal paths that need not exist, while canonicalising gets a real directory tree,
 * built under the temp directory and removed at the end. Both calls yield either a whole list or
 * an error text, so success is asserted before the list is read.
 */
#include "opener/reveal.hpp"

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/host/os.hpp"

namespace vireo::opener {
namespace {

namespace fs = std::filesystem;

// Forward slashes on every platform, so the results compare equal to the literals below.
std::vector<std::string> texts(const std::vector<fs::path>& paths) {
    std::vector<std::string> out;
    for (const fs::path& p : paths) out.push_back(p.generic_string());
    return out;
}

TEST(OpenerReveal, GroupsByParentKeepingOrder) {
    // Groups come in order of first appearance: /a, /b, then /a/sub, which is not folded into /a.
    // The repeated /a/x stays twice.
    const std::vector<fs::path> paths{"/a/x", "/b/y", "/a/z", "/a/sub/w", "/b/x", "/a/x"};
    auto groups = group_by_parent(paths);
    ASSERT_TRUE(groups) << groups.error();
    ASSERT_EQ(groups->size(), 3u);
    EXPECT_EQ((*groups)[0].folder, fs::path("/a"));
    EXPECT_EQ(texts((*groups)[0].items), (std::vector<std::string>{"/a/x", "/a/z", "/a/x"}));
    EXPECT_EQ((*groups)[1].folder, fs::path("/b"));
    EXPECT_EQ(texts((*groups)[1].items), (std::vector<std::string>{"/b/y", "/b/x"}));
    EXPECT_EQ((*groups)[2].folder, fs::path("/a/sub"));
    EXPECT_EQ(texts((*groups)[2].items), (std::vector<std::string>{"/a/sub/w"}));

    // A file directly under the root has the root as its folder.
    auto top = group_by_parent(std::vector<fs::path>{"/etc"});
    ASSERT_TRUE(top);
    EXPECT_EQ(top->front().folder, fs::path("/"));

    auto none = group_by_parent({});
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

TEST(OpenerReveal, RootHasNoParentWhereverItStands) {
    // In the second list a valid path comes first, yet the root still fails the whole call.
    for (const auto& paths : {std::vector<fs::path>{"/"}, std::vector<fs::path>{"/a/x", "/"}}) {
        auto groups = group_by_parent(paths);
        ASSERT_FALSE(groups);
        EXPECT_EQ(groups.error(), "Path doesn't have a parent: /");
    }
}

TEST(OpenerReveal, CanonicalPathsStopAtTheFirstFailure) {
    const fs::path dir = fs::temp_directory_path() / ("vireo_opener_reveal_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir / "sub");
    // The temporary stream closes at the end of this statement, so the file is written before it
    // is used.
    std::ofstream(dir / "sub" / "f.txt") << "f";

    const std::vector<std::string> good{(dir / "sub" / ".." / "sub" / "f.txt").string(), (dir / "sub").string()};
    auto canonical = canonical_paths(good);
    ASSERT_TRUE(canonical) << canonical.error();
    // Expected values go through fs::canonical too, as the temp directory may itself lie behind a
    // symlink.
    EXPECT_EQ(*canonical, (std::vector<fs::path>{fs::canonical(dir / "sub" / "f.txt"), fs::canonical(dir / "sub")}));

    const std::vector<std::string> missing{(dir / "sub" / "f.txt").string(), (dir / "nope.txt").string()};
    auto failed = canonical_paths(missing);
    ASSERT_FALSE(failed);
    // The system's text for "not found", code 2 on every platform.
    EXPECT_EQ(failed.error(), os::error_text(2));
    EXPECT_TRUE(failed.error().ends_with(" (os error 2)")) << failed.error();
    fs::remove_all(dir);
}

}  // namespace
}  // namespace vireo::opener
