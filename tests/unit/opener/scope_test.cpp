/*
 * Checks how allow and deny entries decide whether a URL or a path may be opened.
 * `OpenerScope::read` turns the JSON entries into a scope and fails on a malformed one.
 * `admits_url` then compares the URL as written, while `admits_path` resolves the path and expands
 * base directories first, so it can fail as well as refuse. That is why the path tests build a
 * real folder tree, while the URL tests need nothing on disk.
 */
#include "opener/scope.hpp"

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace vireo::opener {
namespace {

namespace fs = std::filesystem;
using With = std::optional<std::string_view>;

// Fixture paths are written below a root that is absolute on this system.
// Windows file names ignore case; POSIX ones do not.
#ifdef _WIN32
const std::string kRoot = "C:";
// Decides the expected result for `SECRET/key`, which is the denied folder only where case is
// ignored.
constexpr bool kCaseBlind = true;
#else
const std::string kRoot;
constexpr bool kCaseBlind = false;
#endif

// UTF-8 text <-> path, whatever the system's narrow encoding.
fs::path from_utf8(std::string_view text) {
    // Going through char8_t makes the path read the bytes as UTF-8; plain chars would be read in
    // the narrow encoding, which on Windows need not be UTF-8.
    return fs::path(std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}
// A u8string does not convert to std::string, so the bytes are copied over one by one.
std::string utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}
// Like `utf8` but with forward slashes, the form `resolved_path` returns.
std::string generic_utf8(const fs::path& path) {
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

// The extension's global scope as the program grants it.
Scope default_scope() {
    return Scope{{R"({"url":"mailto:*"})", R"({"url":"tel:*"})", R"({"url":"http://*"})", R"({"url":"https://*"})"},
                 {}};
}

// For entries known to be valid. A failed read is reported, but the function still goes on to take
// the value, so tests of bad entries call `read` themselves.
OpenerScope read_ok(std::span<const Scope> own, const Scope* global) {
    auto scope = OpenerScope::read(own, global);
    EXPECT_TRUE(scope) << scope.error();
    return std::move(scope).value();
}

TEST(OpenerScope, DefaultUrlScope) {
    const Scope global = default_scope();
    const OpenerScope scope = read_ok({}, &global);
    struct Case {
        const char* url;
        With with;
        bool admitted;
    };
    const Case cases[] = {
        {"https://example.com/", std::nullopt, true},
        {"http://127.0.0.1:8080/a?b#c", std::nullopt, true},
        {"mailto:someone@example.com", std::nullopt, true},
        {"tel:+123", std::nullopt, true},
        {"HTTPS://example.com/", std::nullopt, false},
        {"file:///etc/passwd", std::nullopt, false},
        {"javascript:alert(1)", std::nullopt, false},
        {"https:", std::nullopt, false},
        {"", std::nullopt, false},
        // The default entries carry no program condition: any `with` is refused.
        {"https://example.com/", "inAppBrowser", false},
        {"https://example.com/", "firefox", false},
        {"https://example.com/", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scope.admits_url(c.url, c.with), c.admitted) << c.url << " with " << c.with.value_or("(none)");
    }
}

// Presence decides, not content: an empty program name still adds ` with ` and its trailing space.
TEST(OpenerScope, RefusalNamesProgramOnlyWhenPresent) {
    EXPECT_EQ(refusal("url", "https://x/", std::nullopt), "Not allowed to open url https://x/");
    EXPECT_EQ(refusal("url", "https://x/", "inAppBrowser"), "Not allowed to open url https://x/ with inAppBrowser");
    EXPECT_EQ(refusal("url", "https://x/", ""), "Not allowed to open url https://x/ with ");
    EXPECT_EQ(refusal("path", "/tmp/a b", "gedit"), "Not allowed to open path /tmp/a b with gedit");
}

// A missing or null `app` admits only calls without a program, true admits calls with or without
// one, and false admits neither. A string admits exactly that name, so `Firefox`, `firefox ` with
// a trailing space and a call without a program are all refused.
TEST(OpenerScope, ProgramConditions) {
    struct Case {
        const char* entry;
        With with;
        bool applies;
    };
    const Case cases[] = {
        {R"({"url":"https://*"})", std::nullopt, true},
        {R"({"url":"https://*"})", "firefox", false},
        {R"({"url":"https://*","app":null})", std::nullopt, true},
        {R"({"url":"https://*","app":null})", "firefox", false},
        {R"({"url":"https://*","app":true})", std::nullopt, true},
        {R"({"url":"https://*","app":true})", "anything", true},
        {R"({"url":"https://*","app":false})", std::nullopt, false},
        {R"({"url":"https://*","app":false})", "firefox", false},
        {R"({"url":"https://*","app":"firefox"})", "firefox", true},
        {R"({"url":"https://*","app":"firefox"})", "Firefox", false},
        {R"({"url":"https://*","app":"firefox"})", "firefox ", false},
        {R"({"url":"https://*","app":"firefox"})", std::nullopt, false},
        {R"({"url":"https://*","app":"inAppBrowser"})", "inAppBrowser", true},
    };
    for (const Case& c : cases) {
        const Scope global{{c.entry}, {}};
        const OpenerScope scope = read_ok({}, &global);
        EXPECT_EQ(scope.admits_url("https://example.com/", c.with), c.applies)
            << c.entry << " with " << c.with.value_or("(none)");
    }
}

TEST(OpenerScope, DenyWinsAndCommandEntriesComeFirst) {
    const Scope global = default_scope();
    const std::vector<Scope> own{Scope{{R"({"url":"ftp://*"})"}, {R"({"url":"https://blocked.example/*"})"}}};
    const OpenerScope scope = read_ok(own, &global);

    // One entry from the command plus four global ones. The command's entry is at the front and
    // the last global one at the back, so the order of both lists is kept.
    ASSERT_EQ(scope.allow().size(), 5u);
    EXPECT_EQ(scope.allow().front().url->pattern(), "ftp://*");
    EXPECT_EQ(scope.allow().back().url->pattern(), "https://*");

    EXPECT_TRUE(scope.admits_url("ftp://files.example/x", std::nullopt));
    EXPECT_TRUE(scope.admits_url("https://open.example/", std::nullopt));
    EXPECT_FALSE(scope.admits_url("https://blocked.example/page", std::nullopt));

    // A deny entry only counts for the programs it applies to.
    const Scope narrow{{R"({"url":"https://*","app":true})"}, {R"({"url":"https://*","app":"evil"})"}};
    const OpenerScope by_program = read_ok({}, &narrow);
    // For `good` the deny entry does not apply, because its `app` is `evil`, so the allow entry
    // decides.
    EXPECT_TRUE(by_program.admits_url("https://x/", "good"));
    EXPECT_FALSE(by_program.admits_url("https://x/", "evil"));
}

// With no entries at all the answer is a refusal, not an error.
TEST(OpenerScope, NoGlobalScopeAdmitsNothing) {
    const OpenerScope scope = read_ok({}, nullptr);
    EXPECT_FALSE(scope.admits_url("https://example.com/", std::nullopt));
}

TEST(OpenerScope, PathEntriesNeverMatchUrls) {
    // Applied to a URL, the pattern `*` would match anything, and the second entry accepts any
    // program. Neither has a `url` key, so neither may count here.
    const Scope global{{R"({"path":"*"})", R"({"app":true})"}, {}};
    const OpenerScope scope = read_ok({}, &global);
    EXPECT_FALSE(scope.admits_url("https://example.com/", std::nullopt));
    EXPECT_FALSE(scope.admits_url("https://example.com/", "firefox"));
}

TEST(OpenerScope, MalformedEntriesFailTheRead) {
    // In turn: text that is not JSON, JSON that is not an object, a `url` of the wrong type, a
    // glob with a reversed range, and wrong types for `app` and `path`. A valid entry stands
    // before each one, so a single bad entry must fail the whole read.
    for (const char* entry : {R"(not json)", R"("https://*")", R"({"url":42})", R"({"url":"[z-a]"})",
                              R"({"url":"https://*","app":1})", R"({"path":["a"]})"}) {
        const Scope global{{"{\"url\":\"https://*\"}", entry}, {}};
        auto scope = OpenerScope::read({}, &global);
        ASSERT_FALSE(scope) << entry;
        // The error has to quote the entry, so that it can be found among the others.
        EXPECT_NE(scope.error().find(entry), std::string::npos) << scope.error();
    }
}

// A folder tree under the system's temp folder: home/docs/a.txt,
// home/docs/é.txt, home/secret/key, and home/link -> ../outside where the
// system lets the test make links (mingw's standard library cannot).
class OpenerPathScope : public ::testing::Test {
protected:
    void SetUp() override {
        // The random suffix keeps runs that share the temp folder apart.
        root_ = fs::temp_directory_path() / ("vireo_opener_scope_" + std::to_string(std::random_device{}()));
        fs::remove_all(root_);
        fs::create_directories(home() / "docs");
        fs::create_directories(home() / "secret");
        fs::create_directories(root_ / "outside");
        std::ofstream(home() / "docs" / "a.txt") << "a";
        std::ofstream(home() / "docs" / from_utf8("é.txt")) << "e";
        std::ofstream(home() / "secret" / "key") << "k";
        std::ofstream(root_ / "outside" / "b.txt") << "b";
        std::error_code ec;
        fs::create_directory_symlink(root_ / "outside", home() / "link", ec);
        // Remembers whether the link exists, so its case is left out where links cannot be made.
        // On POSIX a failure stops the test instead, which keeps that case from being skipped
        // unnoticed.
        links_ = !ec;
#ifndef _WIN32
        ASSERT_FALSE(ec) << ec.message();
#endif
        base_.dirs = {{"HOME", utf8(home())}};
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path home() const { return root_ / "home"; }
    // A path below home in the system's own separators, '/' inside `relative`.
    std::string at(std::string_view relative) const { return utf8(home() / from_utf8(relative)); }

    // Two answers in one: the result itself says whether a decision was reached, the bool inside
    // says what it was. Tests must dereference it to check a refusal, because `EXPECT_FALSE` on
    // the bare result checks for an error.
    Result<bool> admits(const Scope& global, std::string_view path, With with = std::nullopt) const {
        auto scope = OpenerScope::read({}, &global);
        if (!scope) return Error{scope.error()};
        return scope->admits_path(path, with, base_);
    }

    fs::path root_;
    BaseDirs base_;
    bool links_ = false;
};

TEST_F(OpenerPathScope, AdmitsByPatternDenyWins) {
    const Scope global{{R"({"path":"$HOME/*"})"}, {R"({"path":"$HOME/secret/*"})"}};
    struct Case {
        std::string path;
        bool admitted;
    };
    std::vector<Case> cases = {
        {at("docs/a.txt"), true},
        {at("docs/é.txt"), true},
        {at("docs/not-yet.txt"), true},
        {at("docs"), true},
        {at("secret/key"), false},
        {at("docs/../secret/key"), false},
        {at("docs/../../outside/b.txt"), false},
        // On Windows this names the denied folder; elsewhere a different one.
        {at("SECRET/key"), !kCaseBlind},
        {utf8(home()), false},
        {"", false},
    };
    // A link inside home is judged by where it points.
    if (links_) cases.push_back({at("link/b.txt"), false});
    for (const Case& c : cases) {
        auto r = admits(global, c.path);
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(*r, c.admitted) << c.path;
    }
}

TEST_F(OpenerPathScope, NeedsAnAllowEntryForTheProgram) {
    // The path entry admits the file; the program condition comes from any
    // allow entry without a URL pattern.
    const Scope path_only{{R"({"path":"$HOME/*"})", R"({"url":"https://*","app":true})"}, {}};
    EXPECT_TRUE(*admits(path_only, at("docs/a.txt")));
    EXPECT_FALSE(*admits(path_only, at("docs/a.txt"), "gedit"));

    const Scope with_program{{R"({"path":"$HOME/*"})", R"({"app":"gedit"})"}, {}};
    EXPECT_TRUE(*admits(with_program, at("docs/a.txt"), "gedit"));
    // Without a program the path entry is enough by itself, since its missing `app` accepts
    // exactly that.
    EXPECT_TRUE(*admits(with_program, at("docs/a.txt")));
    EXPECT_FALSE(*admits(with_program, at("docs/a.txt"), "vim"));

    // The default scope has no path entries: no path is in scope.
    EXPECT_FALSE(*admits(default_scope(), at("docs/a.txt")));
}

TEST_F(OpenerPathScope, ResolvesToUtf8WithSlashes) {
    // Taken from the canonical folder, because the temp folder may be reached through a link that
    // `resolved_path` follows.
    const std::string docs = generic_utf8(fs::canonical(home() / "docs"));
    EXPECT_EQ(resolved_path(at("docs/é.txt")), docs + "/é.txt");
    // `new` does not exist, so this also covers a missing part that a later `..` cancels.
    EXPECT_EQ(resolved_path(at("docs/./new/../é.txt")), docs + "/é.txt");
    EXPECT_EQ(resolved_path(at("docs/")), docs);
}

TEST_F(OpenerPathScope, BadPatternsFailTheCall) {
    auto unknown = admits(Scope{{R"({"path":"$NOWHERE/*"})"}, {}}, at("docs/a.txt"));
    ASSERT_FALSE(unknown);
    EXPECT_NE(unknown.error().find("$NOWHERE"), std::string::npos) << unknown.error();
    // A relative pattern must give an error, not a refusal; the bare result is tested here, not
    // the bool inside it.
    EXPECT_FALSE(admits(Scope{{R"({"path":"relative/*"})"}, {}}, at("docs/a.txt")));
}

TEST(OpenerPathPattern, ExpandsBaseDirectoriesAsLiterals) {
    BaseDirs base;
    base.dirs = {
        {"HOME", kRoot + "/home/u"},
        // As the system reports it: backslashes on Windows.
        {"NATIVE", utf8(fs::path(kRoot + "/home/u/").make_preferred())},
        {"MINE", kRoot + "/home/José"},
        {"ODD", kRoot + "/data/[x]*?/"},
    };
    // Expansion also tidies the path: in `$HOME//a/./b/../c` the double slash and the dot are
    // dropped and `b/..` cancels out, which leaves `/home/u/a/c` below the root. A trailing slash
    // goes too, as in `$HOME/`.
    const std::pair<std::string, std::string> cases[] = {
        {"$HOME", kRoot + "/home/u"},
        {"$HOME/", kRoot + "/home/u"},
        {"$HOME/docs/*", kRoot + "/home/u/docs/*"},
        {"$HOME//a/./b/../c", kRoot + "/home/u/a/c"},
        {"$NATIVE", kRoot + "/home/u"},
        {"$NATIVE/docs/*", kRoot + "/home/u/docs/*"},
        {"$MINE/*", kRoot + "/home/José/*"},
        {kRoot + "/srv/*", kRoot + "/srv/*"},
        // A root keeps its slash.
        {kRoot + "/", kRoot + "/"},
    };
    for (const auto& [pattern, expanded] : cases) {
        const auto r = expand_path_pattern(pattern, base);
        ASSERT_TRUE(r) << pattern << ": " << r.error();
        EXPECT_EQ(*r, expanded) << pattern;
    }
    // The name after the dollar sign is read as a whole, so `$HOMEX` is an unknown variable and
    // not `$HOME` followed by an X.
    EXPECT_FALSE(expand_path_pattern("$HOMEX/a", base));
    EXPECT_FALSE(expand_path_pattern("srv/*", base));

    // Glob characters in a base directory match only themselves.
    const auto odd = expand_path_pattern("$ODD/*", base);
    ASSERT_TRUE(odd);
    auto glob = Glob::compile(*odd);
    ASSERT_TRUE(glob) << glob.error();
    EXPECT_TRUE(glob->matches(kRoot + "/data/[x]*?/f"));
    // Were the base directory's characters still live, `[x]*?` would match `x-!`: the class takes
    // `x`, the star `-` and the question mark `!`.
    EXPECT_FALSE(glob->matches(kRoot + "/data/x-!/f"));
}

}  // namespace
}  // namespace vireo::opener
