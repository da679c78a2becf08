// The single-instance rule: the instance name and who runs, over a scripted
// channel.
#include <gtest/gtest.h>

#include <cctype>
#include <deque>
#include <vector>

#include "core/desktop/instance.hpp"

namespace vireo {
namespace {

TEST(InstanceName, IsTheIdentifierAndAStableHashOfTheProfileFolder) {
    const std::string a = instance_name("com.morvela.app", "/home/ada/.local/share/com.morvela.app");
    EXPECT_EQ(a, instance_name("com.morvela.app", "/home/ada/.local/share/com.morvela.app"));
    EXPECT_NE(a, instance_name("com.morvela.app", "/tmp/other/com.morvela.app"));
    EXPECT_NE(a, instance_name("com.other.app", "/home/ada/.local/share/com.morvela.app"));
    // A D-Bus well-known name: the identifier, then an element starting with a letter.
    EXPECT_EQ(a.rfind("com.morvela.app.p", 0), 0u) << a;
    EXPECT_EQ(a.size(), std::string("com.morvela.app.p").size() + 16) << a;
    for (char c : a.substr(17)) EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(c))) << a;
}

// Answers claims and presentation requests from a script, recording the calls.
class ScriptedChannel final : public InstanceChannel {
public:
    ScriptedChannel(std::deque<bool> claims, std::deque<bool> presents)
        : claims_(std::move(claims)), presents_(std::move(presents)) {}
    bool claim(std::string_view name, PresentRequest on_request) override {
        calls += "claim(" + std::string(name) + ") ";
        request = std::move(on_request);
        return next(claims_);
    }
    bool request_present(std::string_view name, std::string_view token) override {
        calls += "present(" + std::string(name) + (token.empty() ? "" : ", " + std::string(token)) + ") ";
        return next(presents_);
    }
    std::string calls;
    PresentRequest request;

private:
    static bool next(std::deque<bool>& answers) {
        if (answers.empty()) return false;
        bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::deque<bool> claims_, presents_;
};

TEST(SettleInstance, TheFirstRunsALaterOneHandsOver) {
    struct Case {
        const char* what;
        std::deque<bool> claims, presents;
        InstanceRole role;
        std::string calls;
        std::vector<int> waits;  // milliseconds, between attempts
        std::string token = {};  // the activation token this start brought
    };
    const Case cases[] = {
        {"first start", {true}, {}, InstanceRole::First, "claim(n) ", {}},
        {"second start", {false}, {true}, InstanceRole::HandedOver, "claim(n) present(n) ", {}},
        {"holder ended in between", {false, true}, {false}, InstanceRole::First, "claim(n) present(n) claim(n) ", {50}},
        {"holder closing, then gone",
         {false, false, true},
         {false, false},
         InstanceRole::First,
         "claim(n) present(n) claim(n) present(n) claim(n) ",
         {50, 100}},
        {"holder never answers",
         {false, false, false, false, false},
         {false, false, false, false, false},
         InstanceRole::Unreachable,
         "claim(n) present(n) claim(n) present(n) claim(n) present(n) claim(n) present(n) claim(n) present(n) ",
         {50, 100, 200, 400}},
        {"second start with a token",
         {false},
         {true},
         InstanceRole::HandedOver,
         "claim(n) present(n, e654ba60) ",
         {},
         "e654ba60"},
        {"holder ended in between, with a token",
         {false, true},
         {false},
         InstanceRole::First,
         "claim(n) present(n, x11_TIME5) claim(n) ",
         {50},
         "x11_TIME5"},
    };
    for (const Case& c : cases) {
        ScriptedChannel channel(c.claims, c.presents);
        int presented = 0;
        std::string presented_with = "unset";
        std::vector<int> waits;
        const InstanceRole role = settle_instance(
            channel, "n", c.token,
            [&](std::string_view token) {
                presented_with = token;
                return ++presented > 0;
            },
            [&](std::chrono::milliseconds pause) { waits.push_back(static_cast<int>(pause.count())); });
        EXPECT_EQ(role, c.role) << c.what;
        EXPECT_EQ(channel.calls, c.calls) << c.what;
        EXPECT_EQ(waits, c.waits) << c.what;
        // The holder's requests reach the callback given with the claim.
        // The holder's requests reach the callback given with the claim,
        // with the token the later start handed over.
        ASSERT_TRUE(channel.request) << c.what;
        EXPECT_TRUE(channel.request("from-later-start"));
        EXPECT_EQ(presented, 1) << c.what;
        EXPECT_EQ(presented_with, "from-later-start") << c.what;
    }
}

}  // namespace
}  // namespace vireo
