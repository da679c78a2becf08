// Application commands by name: a call reaches the command named exactly like
// it; other names go to the fallback, or stay untouched for the bridge to
// refuse.
#include "core/bridge/app_commands.hpp"

#include <gtest/gtest.h>

#include "support/reply_sink.hpp"

namespace {

using vireo::Json;
using vireo::testing::RecordingSink;

// What one call led to: whether the table took it, and every answer that reached the sink.
struct Outcome {
    bool taken;
    std::vector<vireo::testing::Recorded> answers;
};

// Runs one call through the table and returns its outcome. A call nobody took is rejected here
// with "untaken", which works only if handle left the reply channel unused, so that answer also
// proves the channel survived.
Outcome call(const vireo::AppCommands& table, const std::string& name) {
    auto sink = std::make_shared<RecordingSink>();
    bool taken = false;
    {
        vireo::Invoke invoke{name, Json::object(), "main", "main", {}, {}, vireo::Reply(sink)};
        taken = table.handle(invoke);
        if (!taken) {
            EXPECT_TRUE(invoke.reply) << "the reply channel of untaken call " << name << " was used";
            std::move(invoke.reply).reject("untaken");
        }
    }
    // Read after the inner scope has ended, so an answer sent while the Invoke is destroyed is
    // included.
    return {taken, sink->answers};
}

vireo::AppCommands greet_commands() {
    vireo::AppCommands table;
    table.add("greet", [](vireo::Invoke& c) { std::move(c.reply).resolve("hi"); });
    return table;
}

// Case, surrounding spaces, a prefix, an extra letter, the empty name and the plugin form all
// miss, so the lookup neither trims nor folds names.
TEST(AppCommands, OnlyTheExactNameReachesTheCommand) {
    const vireo::AppCommands table = greet_commands();
    EXPECT_TRUE(call(table, "greet").taken);
    EXPECT_EQ(call(table, "greet").answers.at(0).value, Json("hi"));
    for (const char* name : {"Greet", "greet ", " greet", "gree", "greetx", "", "plugin:greet"}) {
        const Outcome outcome = call(table, name);
        EXPECT_FALSE(outcome.taken) << name;
        ASSERT_EQ(outcome.answers.size(), 1u) << name;
        EXPECT_EQ(outcome.answers[0].value, Json("untaken")) << name;
    }
}

TEST(AppCommands, FallbackGetsOtherNamesAndTheLaterRegistrationWins) {
    vireo::AppCommands table = greet_commands();
    table.add("greet", [](vireo::Invoke& c) { std::move(c.reply).resolve("hello"); });
    std::vector<std::string> seen;
    // Returning false must leave the reply alone, because call() still rejects through it.
    table.set_fallback([&](vireo::Invoke& c) {
        seen.push_back(c.command);
        if (c.command != "dynamic") return false;
        std::move(c.reply).resolve("fallback");
        return true;
    });
    EXPECT_EQ(call(table, "greet").answers.at(0).value, Json("hello"));
    EXPECT_EQ(call(table, "dynamic").answers.at(0).value, Json("fallback"));
    EXPECT_FALSE(call(table, "unknown").taken);
    // "greet" is absent although it was called first: a registered name does not consult the
    // fallback.
    EXPECT_EQ(seen, (std::vector<std::string>{"dynamic", "unknown"}));
}

}  // namespace
