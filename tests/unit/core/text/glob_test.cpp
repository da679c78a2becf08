/*
 * Pins the glob syntax with tables of pattern, text and expected verdict. A pattern is first
 * compiled, which can fail with an error, and the compiled glob is then matched against whole
 * texts; the one-call glob_match has to give the same verdict. The last test bounds the time a
 * pattern with many stars may take.
 */
#include "vireo/glob.hpp"

#include <chrono>
#include <string>

#include <gtest/gtest.h>

namespace vireo {
namespace {

struct GlobCase {
    const char* pattern;
    const char* text;
    bool matches;
};

TEST(Glob, MatchesWholeTextCaseSensitively) {
    const GlobCase cases[] = {
        {"main", "main", true},
        {"main", "Main", false},
        {"main", "main2", false},
        {"main", "amain", false},
        {"", "", true},
        {"", "x", false},
        {"*", "", true},
        {"*", "any/thing:at all", true},
        {"https://*", "https://example.com/a/b?c#d", true},
        {"https://*", "http://example.com/", false},
        {"mailto:*", "mailto:someone@example.com", true},
        {"mailto:*", "MAILTO:someone@example.com", false},
        {"tel:*", "tel:", true},
        {"a*b*c", "a--b--c", true},
        {"a*b*c", "a--c--b", false},
        {"*.example.com/*", "https://x.example.com/", true},
        {"*.example.com/*", "https://example.com/", false},
        {"**x", "abx", true},
        {"?", "a", true},
        {"?", "", false},
        {"?", "ab", false},
        {"?", "\xC3\xA9", true},  // é is one character, two bytes
        {"??", "\xC3\xA9", false},
        {"a?c", "a/c", true},
        {"win-[0-9]", "win-7", true},
        {"win-[0-9]", "win-x", false},
        {"win-[!0-9]", "win-x", true},
        {"win-[^0-9]", "win-7", false},
        {"[]]", "]", true},
        {"[!]]", "]", false},
        {"[a-]", "-", true},
        {"[abc]*", "cat", true},
        {"[\xC3\xA0-\xC3\xBF]", "\xC3\xA9", true},  // range over code points
        {"a\\b", "a\\b", true},                     // backslash is an ordinary character
        {"*://vireo.localhost/*", "http://vireo.localhost/index.html", true},
    };
    for (const auto& c : cases) {
        auto glob = Glob::compile(c.pattern);
        // Checked before the glob is used, since a failed compile leaves no glob to dereference.
        ASSERT_TRUE(glob) << c.pattern << ": " << glob.error();
        EXPECT_EQ(glob->matches(c.text), c.matches) << "pattern \"" << c.pattern << "\" text \"" << c.text << "\"";
        EXPECT_EQ(glob_match(c.pattern, c.text), c.matches) << c.pattern;
    }
}

TEST(Glob, RejectsMalformedSets) {
    // A ] straight after [ or [! is a member of the set, so "[]" and "[!]" are still open at their
    // end, while "[]]" above is a complete set. "[z-a]" is closed, but its range runs backwards.
    for (const char* pattern : {"[abc", "win-[", "[]", "[!]", "[z-a]"}) {
        const auto glob = Glob::compile(pattern);
        EXPECT_FALSE(glob) << pattern;
        // In the one-call form a malformed pattern gives no match, even against a text of the very
        // same characters.
        EXPECT_FALSE(glob_match(pattern, pattern)) << pattern;
    }
}

// A pattern with many stars against a near-miss text is the classic case of
// exponential backtracking; it must finish at once.
TEST(Glob, ManyStarsDoNotBacktrackExponentially) {
    const std::string pattern = "a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b";
    const std::string text(5000, 'a');
    auto glob = Glob::compile(pattern);
    ASSERT_TRUE(glob);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(glob->matches(text));
    // One added b turns the near miss into a match, so the false result above is due to the text,
    // not to a pattern that matches nothing.
    EXPECT_TRUE(glob->matches(text + "b"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

}  // namespace
}  // namespace vireo
