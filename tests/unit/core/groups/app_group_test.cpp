/*
 * Runs the application's query commands through the group without a window or a transport. Each
 * call carries a Reply built on a shared sink, and the test reads the sink afterwards to see what
 * was answered. The result of handle() says whether the group took the command; a refused command
 * must leave the reply usable.
 */
#include "core/groups/app_group.hpp"

#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "vireo/names.hpp"

namespace vireo {
namespace {

struct Captured : ReplySink {
    std::optional<std::pair<bool, std::string>> answer;
    // Stores the answer for the test, which holds the sink jointly with the reply and can read it
    // once the reply is spent.
    void send(bool ok, std::string json) override { answer.emplace(ok, std::move(json)); }
    void send_bytes(std::vector<uint8_t>) override { answer.emplace(true, "<bytes>"); }
};

Context make_context() {
    Config config;
    config.identifier = "com.morvela.app";
    PackageInfo package;
    package.name = "morvela";
    package.version = SemVer{1, 0, 0, {}, {}};
    return Context(std::move(config), std::move(package), {}, {}, std::nullopt);
}

TEST(AppGroup, AnswersTheApplicationQueries) {
    const Context context = make_context();
    const CommandEnv env{context};
    EventBus events;
    AppGroup group(events);
    EXPECT_EQ(group.name(), "app");
    const std::pair<const char*, Json> cases[] = {
        {"version", "1.0.0"},
        {"name", "morvela"},
        {"identifier", "com.morvela.app"},
        {"vireo_version", std::string(kVireoVersion)},
        {"bundle_type", nullptr},
    };
    // A null bundle type is still a successful answer, with JSON null as its value.
    for (const auto& [command, expected] : cases) {
        auto sink = std::make_shared<Captured>();
        Invoke call;
        call.reply = Reply(sink);
        ASSERT_TRUE(group.handle(command, call, env)) << command;
        ASSERT_TRUE(sink->answer) << command;
        EXPECT_TRUE(sink->answer->first) << command;
        EXPECT_EQ(Json::parse(sink->answer->second), expected) << command;
        EXPECT_FALSE(call.reply) << command;  // the channel is spent
    }
}

TEST(AppGroup, LeavesUnknownCommandsUntouched) {
    const Context context = make_context();
    EventBus events;
    AppGroup group(events);
    // Names are matched exactly: "Version" is not "version".
    for (const char* command : {"no_such_command", "app_hide", "Version", ""}) {
        auto sink = std::make_shared<Captured>();
        Invoke call;
        call.reply = Reply(sink);
        EXPECT_FALSE(group.handle(command, call, CommandEnv{context})) << command;
        EXPECT_TRUE(call.reply) << command;
        std::move(call.reply).reject("done");  // answer it here, so dropping it reports nothing
    }
}

}  // namespace
}  // namespace vireo
