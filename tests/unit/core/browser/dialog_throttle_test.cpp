// The quiet time a page keeps between the dialogs it opens: none until the
// person dismisses one, then 2 s, doubling with each dismissal in a row up to
// 32 s, and none again once the person used a dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/browser/dialog_throttle.hpp"

namespace vireo {
namespace {

using namespace std::chrono_literals;

TEST(DialogThrottle, DropsRequestsForAGrowingQuietTimeAfterEachDismissal) {
    // Each step: what happens at `at` ms; `open` is the expected may_open
    // answer at that moment for "ask" steps.
    enum Kind { Ask, Dismiss, Use };
    struct Step {
        Kind kind;
        int at;  // ms
        bool open = true;
    };
    const struct {
        std::string name;
        std::vector<Step> steps;
    } cases[] = {
        {"a page never turned down asks freely", {{Ask, 0, true}, {Ask, 1, true}}},
        {"2 s after the first dismissal", {{Dismiss, 1000}, {Ask, 1500, false}, {Ask, 2999, false}, {Ask, 3000, true}}},
        {"the wait doubles with each dismissal in a row",
         {{Dismiss, 0},
          {Ask, 2000, true},
          {Dismiss, 2500},
          {Ask, 6000, false},
          {Ask, 6500, true},
          {Dismiss, 7000},
          {Ask, 14999, false},
          {Ask, 15000, true}}},
        {"at most 32 s",
         {{Dismiss, 0},
          {Dismiss, 0},
          {Dismiss, 0},
          {Dismiss, 0},
          {Dismiss, 0},
          {Dismiss, 0},
          {Dismiss, 0},
          {Dismiss, 100},
          {Ask, 32099, false},
          {Ask, 32100, true}}},
        {"a dialog used (printed from) ends the quiet time",
         {{Dismiss, 0},
          {Dismiss, 100},
          {Ask, 200, false},
          {Use, 300},
          {Ask, 301, true},
          {Dismiss, 400},
          {Ask, 2399, false},
          {Ask, 2400, true}}},
    };
    for (const auto& c : cases) {
        DialogThrottle throttle;
        const DialogThrottle::Clock::time_point start{};
        for (const Step& s : c.steps) {
            const auto now = start + std::chrono::milliseconds(s.at);
            switch (s.kind) {
            case Ask: EXPECT_EQ(throttle.may_open(now), s.open) << c.name << ", asked at " << s.at << " ms"; break;
            case Dismiss: throttle.dismissed(now); break;
            case Use: throttle.used(); break;
            }
        }
    }
}

}  // namespace
}  // namespace vireo
