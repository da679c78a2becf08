// The pure path operations under both rule sets (POSIX and Windows), so each
// platform's rules are checked wherever the tests run.
#include <gtest/gtest.h>

#include <vector>

#include "core/models/path_rules.hpp"

namespace vireo::paths {
namespace {

constexpr Style P = Style::Posix;
constexpr Style W = Style::Windows;

TEST(PathRules, Normalize) {
    struct Case {
        Style style;
        const char* path;
        const char* expected;
    };
    // A trailing separator is kept, and an empty path becomes a dot. Going up stops at a root,
    // which for a network path is the share itself. `C:a` names a drive but no root, so in
    // `C:a\..\..\b` the first `..` cancels `a` and the second has to stay, giving `C:..\b`.
    const Case cases[] = {
        {P, "", "."},
        {P, "./", "./"},
        {P, "/a//b/./c/../d", "/a/b/d"},
        {P, "/../..", "/"},
        {P, "a/../..", ".."},
        {P, "a/b/", "a/b/"},
        {P, "a\\b", "a\\b"},  // a backslash is an ordinary character here
        {W, "C:/a//b\\..\\c", "C:\\a\\c"},
        {W, "C:\\..\\..", "C:\\"},
        {W, "C:a\\..\\..\\b", "C:..\\b"},
        {W, "\\\\server\\share\\x\\..\\y", "\\\\server\\share\\y"},
        {W, "//server/share/../..", "\\\\server\\share\\"},
        {W, "\\a\\.\\b\\", "\\a\\b\\"},
        {W, "", "."},
    };
    for (const Case& c : cases) EXPECT_EQ(normalize(c.path, c.style), c.expected) << c.path;
}

TEST(PathRules, IsAbsolute) {
    struct Case {
        Style style;
        const char* path;
        bool absolute;
    };
    // On Windows a leading separator is enough, even without a drive, while `C:a` depends on the
    // drive's current directory and is relative. Under POSIX rules `C:\a` is just an odd file
    // name.
    const Case cases[] = {
        {P, "/", true},      {P, "/a", true},    {P, "a", false},        {P, "", false},
        {P, "C:\\a", false}, {W, "C:\\a", true}, {W, "C:/a", true},      {W, "C:a", false},
        {W, "\\a", true},    {W, "/a", true},    {W, "\\\\s\\sh", true}, {W, "a\\b", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_absolute(c.path, c.style), c.absolute) << c.path;
}

TEST(PathRules, DirnameBasenameExtname) {
    struct Case {
        Style style;
        const char* path;
        const char* dir;
        const char* base;
        const char* ext;
    };
    // Trailing separators are ignored before the split, and a root is its own directory with an
    // empty base name. A leading dot starts a name, not an extension, so `.bashrc` has none, yet
    // `a.` has the extension `.`. POSIX leaves doubled separators inside the directory alone;
    // Windows turns / into a backslash.
    const Case cases[] = {
        {P, "/a/b/c.txt", "/a/b", "c.txt", ".txt"},
        {P, "/a/b/", "/a", "b", ""},
        {P, "/", "/", "", ""},
        {P, "file", ".", "file", ""},
        {P, "", ".", "", ""},
        {P, ".bashrc", ".", ".bashrc", ""},
        {P, "a.tar.gz", ".", "a.tar.gz", ".gz"},
        {P, "a.", ".", "a.", "."},
        {P, "..", ".", "..", ""},
        {P, "//a//b//", "//a", "b", ""},
        {W, "C:\\a\\b.txt", "C:\\a", "b.txt", ".txt"},
        {W, "C:\\", "C:\\", "", ""},
        {W, "C:b.txt", "C:", "b.txt", ".txt"},
        {W, "C:/a/b/", "C:\\a", "b", ""},
        {W, "\\\\server\\share\\f.md", "\\\\server\\share\\", "f.md", ".md"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dirname(c.path, c.style), c.dir) << c.path;
        EXPECT_EQ(basename(c.path, std::nullopt, c.style), c.base) << c.path;
        EXPECT_EQ(extname(c.path, c.style), c.ext) << c.path;
    }
    EXPECT_EQ(basename("/a/b.html", ".html", P), "b");
    EXPECT_EQ(basename("/a/.html", ".html", P), ".html");  // never the whole name
    // The suffix is matched by exact case even under Windows rules.
    EXPECT_EQ(basename("C:\\a\\b.HTML", ".html", W), "b.HTML");
}

TEST(PathRules, JoinAndResolve) {
    using V = std::vector<std::string_view>;
    // Parts are joined first and normalised afterwards: `b/` is cancelled by `../c`, and the empty
    // part adds nothing.
    EXPECT_EQ(join(V{"/a", "b/", "../c", "", "d"}, P), "/a/c/d");
    EXPECT_EQ(join(V{}, P), ".");
    EXPECT_EQ(join(V{"", ""}, P), ".");
    EXPECT_EQ(join(V{"a", "/b"}, P), "a/b");  // join never restarts at a root
    EXPECT_EQ(join(V{"C:\\a", "b", "..\\c"}, W), "C:\\a\\c");

    EXPECT_EQ(resolve(V{"a", "b"}, "/home/u", P), "/home/u/a/b");
    // `/etc` discards both `a` and the base directory, and the trailing separator is dropped,
    // unlike in normalize.
    EXPECT_EQ(resolve(V{"a", "/etc", "x/"}, "/home/u", P), "/etc/x");
    EXPECT_EQ(resolve(V{}, "/home/u/", P), "/home/u");
    EXPECT_EQ(resolve(V{"/"}, "/home/u", P), "/");
    EXPECT_EQ(resolve(V{"a", "..\\b"}, "C:\\Users\\u", W), "C:\\Users\\u\\b");
    EXPECT_EQ(resolve(V{"D:\\x", "y"}, "C:\\Users\\u", W), "D:\\x\\y");
    // A rooted path without a drive borrows the drive of the base directory.
    EXPECT_EQ(resolve(V{"\\tmp"}, "C:\\Users\\u", W), "C:\\tmp");
    EXPECT_EQ(resolve(V{"\\\\s\\sh\\a", ".."}, "C:\\", W), "\\\\s\\sh\\");
    EXPECT_EQ(resolve(V{"", "a", ""}, "/home/u", P), "/home/u/a");
    // Many parts (a page may send any number): the last absolute one starts
    // the path, and everything after it is applied in order.
    V many(60000, "a");
    many.push_back("/x");
    many.insert(many.end(), 60000, "..");
    many.push_back("b");
    // The first `..` removes `x` and the other 59999 stop at the root, so only `b` is left.
    EXPECT_EQ(resolve(many, "/home/u", P), "/b");
}

}  // namespace
}  // namespace vireo::paths
