// The `path` command group: its commands with the bridge's argument errors,
// and the application's folders built from the user's.
#include <gtest/gtest.h>

#include "core/host/os.hpp"
#include "core/groups/path_group.hpp"
#include "core/models/path_rules.hpp"
#include "support/reply_sink.hpp"

namespace vireo {
namespace {

using testing::RecordingSink;

// Calls the path commands as a page in window `main` would and compares each answer with a fixed
// value or with one built from the same path rules and system folders. call() gives every command
// its own sink, so no answer carries over to the next. Separators and base folders differ by
// system, so expected values that contain them are computed when the test runs.
class PathGroupTest : public ::testing::Test {
protected:
    PathGroupTest() : context_(config(), PackageInfo{}, PermissionTable{}, AssetTable{}, std::nullopt) {}

    // Static because the constructor passes it to `context_` before the fixture is complete. The
    // identifier is the folder name that the application folders below must contain.
    static Config config() {
        Config c;
        c.identifier = "com.example.app";
        return c;
    }

    // Expects exactly one answer, so a command that replies twice fails here even if its first
    // reply was right.
    testing::Recorded call(std::string_view command, Json args) {
        auto sink = std::make_shared<RecordingSink>();
        Invoke invoke{"plugin:path|" + std::string(command), std::move(args), "main", "main", {}, {}, Reply(sink)};
        EXPECT_TRUE(group_.handle(command, invoke, CommandEnv{context_}));
        EXPECT_EQ(sink->answers.size(), 1u) << command;
        return sink->answers.empty() ? testing::Recorded{false, nullptr} : sink->answers[0];
    }

    Context context_;
    PathGroup group_;
};

TEST_F(PathGroupTest, CommandsAnswerWithThePlatformsRules) {
    const auto style = paths::native_style();
    const std::string sep = style == paths::Style::Windows ? "\\" : "/";
    struct Case {
        const char* command;
        Json args;
        Json expected;
    };
    // `normalize` drops "." and lets ".." cancel "b", so a/./b/../c becomes a and c with the
    // native separator between them; `join` does the same across its parts. `resolve` starts from
    // the current directory, so its expected value is computed.
    const Case cases[] = {
        {"basename", {{"path", "a/b.txt"}}, "b.txt"},
        {"basename", {{"path", "a/b.txt"}, {"ext", ".txt"}}, "b"},
        {"dirname", {{"path", "a/b.txt"}}, "a"},
        {"extname", {{"path", "a/b.txt"}}, ".txt"},
        {"is_absolute", {{"path", "a"}}, false},
        {"normalize", {{"path", "a/./b/../c"}}, "a" + sep + "c"},
        {"join", {{"paths", {"a", "b", "../c"}}}, "a" + sep + "c"},
        {"resolve",
         {{"paths", {"x"}}},
         paths::resolve(std::vector<std::string_view>{"x"}, os::current_directory(), style)},
    };
    for (const Case& c : cases) {
        auto answer = call(c.command, c.args);
        EXPECT_TRUE(answer.ok) << c.command << ": " << answer.value;
        EXPECT_EQ(answer.value, c.expected) << c.command;
    }
}

TEST_F(PathGroupTest, BadArgumentsGetTheBridgesErrors) {
    struct Case {
        const char* command;
        Json args;
        const char* error;
    };
    // The rows cover a missing key, a value of the wrong type and a well-typed value that names no
    // folder; the last error lists the accepted names, so a new folder name has to be added here
    // too.
    const Case cases[] = {
        {"basename", Json::object(),
         "invalid args `path` for command `basename`: command basename missing required key path"},
        {"join",
         {{"paths", "a"}},
         "invalid args `paths` for command `join`: invalid type: string \"a\", expected a sequence"},
        {"resolve_directory",
         {{"directory", "nowhere"}},
         "unknown directory `nowhere`; expected one of home, data, localData, config, cache, temp, desktop, "
         "document, download, picture, music, video, public, template, appData, appLocalData, appConfig, appCache, "
         "appLog"},
    };
    for (const Case& c : cases) {
        auto answer = call(c.command, c.args);
        EXPECT_FALSE(answer.ok) << c.command;
        EXPECT_EQ(answer.value, c.error) << c.command;
    }
}

TEST_F(PathGroupTest, ApplicationFoldersSitInTheUsersFolders) {
    const auto user = os::user_directories();
    const auto style = paths::native_style();
    // Puts the user's folder in front of the given parts and joins them. The views point into
    // `user`, which therefore has to stay alive while the lambda is used.
    auto under = [&](std::string_view base, std::vector<std::string_view> more) {
        more.insert(more.begin(), user.at(std::string(base)));
        return paths::join(more, style);
    };
    EXPECT_EQ(call("resolve_directory", {{"directory", "home"}}).value, user.at("home"));
    EXPECT_EQ(call("resolve_directory", {{"directory", "appData"}}).value, under("data", {"com.example.app"}));
    // The page sends "x/y" with a forward slash, while the expected path is joined from x and y
    // separately, so the answer must use the native separator throughout.
    EXPECT_EQ(call("resolve_directory", {{"directory", "appCache"}, {"path", "x/y"}}).value,
              under("cache", {"com.example.app", "x", "y"}));
    EXPECT_EQ(call("resolve_directory", {{"directory", "appLog"}}).value,
              under("localData", {"com.example.app", "logs"}));
    // Checks every folder the system reported, since a relative one would make the application
    // folders depend on the current directory.
    for (const auto& [name, dir] : user) EXPECT_TRUE(paths::is_absolute(dir, style)) << name << ": " << dir;
}

}  // namespace
}  // namespace vireo
