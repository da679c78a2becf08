// Downloads a page starts by itself: the first goes, then the person is
// asked once per site; a person's activation counts for one download only,
// and only for a few seconds.
#include <gtest/gtest.h>

#include <vector>

#include "core/browser/download_gate.hpp"

namespace vireo::downloads {
namespace {

const char* text(Start s) { return s == Start::Go ? "go" : s == Start::Ask ? "ask" : "refuse"; }

TEST(DownloadGate, AsksBeforeThePageSecondDownloadOfItsOwnAndKeepsTheAnswer) {
    struct Step {
        std::string site;
        bool gestured;
        std::optional<bool> answer;  // remembered for the site before this step
        Start expected;
    };
    const struct {
        std::string name;
        std::vector<Step> steps;
    } cases[] = {
        {"clicks always go",
         {{"https://a", true, {}, Start::Go}, {"https://a", true, {}, Start::Go}, {"https://a", true, {}, Start::Go}}},
        {"the first of its own goes, the next asks",
         {{"https://a", false, {}, Start::Go},
          {"https://a", false, {}, Start::Ask},
          {"https://a", false, {}, Start::Ask}}},
        {"clicks do not use up the page's one",
         {{"https://a", true, {}, Start::Go},
          {"https://a", false, {}, Start::Go},
          {"https://a", false, {}, Start::Ask}}},
        {"each site has its own first",
         {{"https://a", false, {}, Start::Go},
          {"https://b", false, {}, Start::Go},
          {"https://a", false, {}, Start::Ask}}},
        {"allowed: the rest go",
         {{"https://a", false, {}, Start::Go},
          {"https://a", false, true, Start::Go},
          {"https://a", false, {}, Start::Go}}},
        {"denied: the rest are refused, a click still goes",
         {{"https://a", false, {}, Start::Go},
          {"https://a", false, false, Start::Refuse},
          {"https://a", true, {}, Start::Go},
          {"https://b", false, {}, Start::Go}}},
    };
    for (const auto& c : cases) {
        DownloadGate gate;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            if (s.answer) gate.remember(s.site, *s.answer);
            const Start got = gate.start(s.site, s.gestured);
            EXPECT_EQ(got, s.expected) << c.name << ", step " << i << ": got " << text(got) << ", expected "
                                       << text(s.expected);
        }
    }
}

TEST(Activation, CountsForOneDownloadWithinTheActivationTime) {
    using namespace std::chrono_literals;
    const auto t0 = Activation::Clock::time_point{} + 100s;
    const struct {
        std::string name;
        std::vector<std::chrono::milliseconds> presses;   // since t0
        std::vector<std::chrono::milliseconds> consumes;  // since t0, after the presses
        std::vector<bool> expected;
    } cases[] = {
        {"never pressed", {}, {0ms}, {false}},
        {"a press gives one", {0ms}, {300ms, 400ms}, {true, false}},
        {"at the edge", {0ms}, {kActivationTime}, {true}},
        {"too late", {0ms}, {kActivationTime + 1ms}, {false}},
        {"a newer press renews it", {0ms, 4s}, {8s}, {true}},
        {"before the press", {1s}, {0ms}, {false}},
    };
    for (const auto& c : cases) {
        Activation a;
        for (auto p : c.presses) a.press(t0 + p);
        for (size_t i = 0; i < c.consumes.size(); ++i)
            EXPECT_EQ(a.consume(t0 + c.consumes[i]), c.expected[i]) << c.name << ", use " << i;
    }
}

}  // namespace
}  // namespace vireo::downloads
