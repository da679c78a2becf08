// The single-instance rule: the instance name and who runs, over a scripted
// channel.
#include <gtest/gtest.h>

#include <cctype>
#include <deque>
#include <vector>

#include "core/desktop/instance.hpp"

namespace vireo {
namespace {

// Both inputs must affect the name: two profiles of one application may run side by side, and so
// may two applications. The same pair has to give the same name again, or a later start could not
// find the first.
TEST(InstanceName, IsTheIdentifierAndAStableHashOfTheProfileFolder) {
    const std::string a = instance_name("com.morvela.app", "/home/ada/.local/share/com.morvela.app");
    EXPECT_EQ(a, instance_name("com.morvela.app", "/home/ada/.local/share/com.morvela.app"));
    EXPECT_NE(a, instance_name("com.morvela.app", "/tmp/other/com.morvela.app"));
    EXPECT_NE(a, instance_name("com.other.app", "/home/ada/.local/share/com.morvela.app"));
    // A D-Bus well-known name: the identifier, then an element starting with a letter.
    EXPECT_EQ(a.rfind("com.morvela.app.p", 0), 0u) << a;
    // The hash has a fixed width of 16 characters after the prefix.
    EXPECT_EQ(a.size(), std::string("com.morvela.app.p").size() + 16) << a;
    // The prefix "com.morvela.app.p" is 17 characters long, so the hash starts at index 17. The
    // cast is needed because isxdigit is undefined for negative char values.
    for (char c : a.substr(17)) EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(c))) << a;
}

// Answers claims and presentation requests from a script, recording the
// calls, on a clock of its own: an answer takes its scripted time, or the
// whole timeout when it is longer (no answer in time).
class ScriptedChannel final : public InstanceChannel {
public:
    struct Answer {
        bool answered = false;
        int takes_ms = 0;
    };
    ScriptedChannel(std::deque<bool> claims, std::deque<Answer> presents)
        : claims_(std::move(claims)), presents_(std::move(presents)) {}
    // Keeps the callback of the latest claim, even a failed one, so that the test can later play
    // the part of another start. A script that has run out means the name is still held.
    bool claim(std::string_view name, PresentRequest on_request) override {
        calls += "claim(" + std::string(name) + ") ";
        request = std::move(on_request);
        if (claims_.empty()) return false;
        const bool answer = claims_.front();
        claims_.pop_front();
        return answer;
    }
    bool request_present(std::string_view name, std::string_view token, std::chrono::milliseconds timeout) override {
        calls += "present(" + std::string(name) + (token.empty() ? "" : ", " + std::string(token)) + ") ";
        timeouts.push_back(static_cast<int>(timeout.count()));
        // Past the end of the script a request is refused at once, at no cost in time.
        const Answer answer = presents_.empty() ? Answer{} : presents_.front();
        if (!presents_.empty()) presents_.pop_front();
        // Only a longer time counts as no answer. A holder scripted for 25000 ms with a timeout of
        // 1500 moves the clock by 1500 and fails, as a real timed-out call would.
        if (std::chrono::milliseconds(answer.takes_ms) > timeout) {
            clock += timeout;
            return false;
        }
        clock += std::chrono::milliseconds(answer.takes_ms);
        return answer.answered;
    }
    std::string calls;
    std::vector<int> timeouts;  // ms, as given to each request
    PresentRequest request;
    // Public because the test's pause callback moves it too; pauses and requests must add up on
    // one clock.
    std::chrono::steady_clock::time_point clock{};

private:
    std::deque<bool> claims_;
    std::deque<Answer> presents_;
};

// Each round claims the name and, if that fails, asks the holder to present itself. After a
// refusal it pauses, 50 ms at first and then twice as long each time, and claims again. Each
// request gets what is left of the budget as its timeout: after pauses of 50 and 100 ms that is
// 1500 - 150 = 1350. In the case that keeps refusing, the pauses add up to 50 + 100 + 200 + 400 =
// 750 ms, and the fifth request still has 750.
TEST(SettleInstance, TheFirstRunsALaterOneHandsOverAndNoneWaitsPastTheBudget) {
    using Answer = ScriptedChannel::Answer;
    // A refusal comes at once, so in those cases all elapsed time is pauses. The hanging holder
    // takes far longer than the budget, so its request uses up whatever remains.
    const Answer refused{false, 0}, hangs{false, 25000};
    struct Case {
        const char* what;
        std::deque<bool> claims;
        std::deque<Answer> presents;
        InstanceRole role;
        std::string calls;
        std::vector<int> waits;     // milliseconds, between attempts
        std::vector<int> timeouts;  // milliseconds, given to each request
        int elapsed;                // milliseconds in all
        // Goes with the presentation request and not with the claim, so a start that becomes First
        // after a refusal has sent it in vain but still runs.
        std::string token = {};     // the activation token this start brought
    };
    const Case cases[] = {
        {"first start", {true}, {}, InstanceRole::First, "claim(n) ", {}, {}, 0},
        {"second start", {false}, {{true, 3}}, InstanceRole::HandedOver, "claim(n) present(n) ", {}, {1500}, 3},
        {"a slow holder answers in time",
         {false},
         {{true, 900}},
         InstanceRole::HandedOver,
         "claim(n) present(n) ",
         {},
         {1500},
         900},
        {"holder ended in between",
         {false, true},
         {refused},
         InstanceRole::First,
         "claim(n) present(n) claim(n) ",
         {50},
         {1500},
         50},
        {"holder closing, then gone",
         {false, false, true},
         {refused, refused},
         InstanceRole::First,
         "claim(n) present(n) claim(n) present(n) claim(n) ",
         {50, 100},
         {1500, 1450},
         150},
        {"holder keeps refusing",
         {false, false, false, false, false},
         {refused, refused, refused, refused, refused},
         InstanceRole::Unreachable,
         "claim(n) present(n) claim(n) present(n) claim(n) present(n) claim(n) present(n) claim(n) present(n) ",
         {50, 100, 200, 400},
         {1500, 1450, 1350, 1150, 750},
         750},
        // A holder that never answers: given up on within the budget, not
        // after one long timeout per attempt.
        {"holder hangs",
         {false, false},
         {hangs, hangs},
         InstanceRole::Unreachable,
         "claim(n) present(n) ",
         {},
         {1500},
         1500},
        {"holder refuses, then hangs",
         {false, false},
         {refused, hangs},
         InstanceRole::Unreachable,
         "claim(n) present(n) claim(n) present(n) ",
         {50},
         {1500, 1450},
         1500},
        {"second start with a token",
         {false},
         {{true, 3}},
         InstanceRole::HandedOver,
         "claim(n) present(n, e654ba60) ",
         {},
         {1500},
         3,
         "e654ba60"},
        {"holder ended in between, with a token",
         {false, true},
         {refused},
         InstanceRole::First,
         "claim(n) present(n, x11_TIME5) claim(n) ",
         {50},
         {1500},
         50,
         "x11_TIME5"},
    };
    for (const Case& c : cases) {
        ScriptedChannel channel(c.claims, c.presents);
        const auto start = channel.clock;
        int presented = 0;
        // A value that no case passes, so a callback that never ran differs from one given an
        // empty token.
        std::string presented_with = "unset";
        std::vector<int> waits;
        const InstanceRole role = settle_instance(
            channel, "n", c.token,
            [&](std::string_view token) {
                presented_with = token;
                return ++presented > 0;
            },
            [&](std::chrono::milliseconds pause) {
                // Records the pause and advances the scripted clock instead of sleeping. Without
                // the advance the remaining budget would not shrink between attempts.
                waits.push_back(static_cast<int>(pause.count()));
                channel.clock += pause;
            },
            [&] { return channel.clock; });
        EXPECT_EQ(role, c.role) << c.what;
        EXPECT_EQ(channel.calls, c.calls) << c.what;
        EXPECT_EQ(waits, c.waits) << c.what;
        EXPECT_EQ(channel.timeouts, c.timeouts) << c.what;
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(channel.clock - start);
        // Checks the exact total as well as the limit below, so a change in the pauses shows up
        // even when it stays within the budget.
        EXPECT_EQ(elapsed.count(), c.elapsed) << c.what;
        EXPECT_LE(elapsed, kInstanceBudget) << c.what;
        // The holder's requests reach the callback given with the claim,
        // with the token the later start handed over.
        ASSERT_TRUE(channel.request) << c.what;
        // Runs for each role, and the count of one afterwards also proves that settling did not
        // call the callback by itself.
        EXPECT_TRUE(channel.request("from-later-start"));
        EXPECT_EQ(presented, 1) << c.what;
        EXPECT_EQ(presented_with, "from-later-start") << c.what;
    }
}

}  // namespace
}  // namespace vireo
