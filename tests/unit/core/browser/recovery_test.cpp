// Recovery from failures: the retry schedule, the reload budget and the
// page shown while the application's address cannot be reached.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/browser/recovery.hpp"

namespace vireo {
namespace {

using std::chrono::seconds;

// next() both returns a delay and moves the schedule on. Doubling 16 would give 32, so the cap
// cuts the sixth delay to 30, and the two further 30s check that it stays there. reset() has to go
// back to one second, not one step down.
TEST(RetrySchedule, DoublesUpToThirtySecondsAndStartsOver) {
    RetrySchedule schedule;
    const seconds expected[] = {seconds(1),  seconds(2),  seconds(4),  seconds(8),
                                seconds(16), seconds(30), seconds(30), seconds(30)};
    for (seconds delay : expected) EXPECT_EQ(schedule.next(), delay);
    schedule.reset();
    EXPECT_EQ(schedule.next(), seconds(1));
}

// The 15 seconds run from the first report of a hang. Dialog reports move that start: the last one
// comes at 30, so the question is due at 30 + 15 = 45. Wait at 20 gives 35. After an answer at 11
// the count begins with the next report at 12, so 26 is still quiet and 27 asks. In the last case
// 10 to 26 is a gap of 16 seconds, so the count restarts at 26 and ends at 41.
TEST(UnresponsiveRule, AsksAfterFifteenQuietSecondsNeverDuringADialogAndNeverReloadsItself) {
    // Each step at `at` seconds: a report (with or without a dialog open for
    // the view) and whether it asks, or the person's Wait, or the page
    // answering again.
    enum Kind { Report, DialogReport, Wait, Answers };
    struct Step {
        Kind kind;
        int at;
        // Left out, it means that the report must not ask. The Wait and Answers steps do not use
        // it.
        bool asks = false;
    };
    const struct {
        std::string name;
        std::vector<Step> steps;
    } cases[] = {
        {"asked once after 15 s of reports",
         {{Report, 0}, {Report, 2}, {Report, 14}, {Report, 15, true}, {Report, 17}, {Report, 40}}},
        {"the old rule's three reports in 4 s ask nothing", {{Report, 0}, {Report, 2}, {Report, 4}, {Report, 6}}},
        {"no time runs while a dialog is open",
         {{Report, 0}, {DialogReport, 10}, {DialogReport, 30}, {Report, 32}, {Report, 44}, {Report, 45, true}}},
        {"Wait asks again 15 s later",
         {{Report, 0}, {Report, 15, true}, {Wait, 20}, {Report, 22}, {Report, 34}, {Report, 35, true}}},
        {"answering starts over",
         {{Report, 0}, {Report, 10}, {Answers, 11}, {Report, 12}, {Report, 26}, {Report, 27, true}}},
        {"a gap over 15 s between reports is a new hang",
         {{Report, 0}, {Report, 10}, {Report, 26}, {Report, 40}, {Report, 41, true}}},
    };
    for (const auto& c : cases) {
        UnresponsiveRule rule;
        // Times are passed in, so no step really waits. The first report falls on the clock's zero
        // point, which the rule must take as a real time: if it meant "not started", the count
        // would begin at 2 and the report at 15 would ask nothing.
        const UnresponsiveRule::Clock::time_point t0{};
        for (const Step& s : c.steps) {
            const auto now = t0 + seconds(s.at);
            switch (s.kind) {
            case Report:
            case DialogReport:
                EXPECT_EQ(rule.report(now, s.kind == DialogReport), s.asks) << c.name << ", report at " << s.at << " s";
                break;
            case Wait: rule.waited(now); break;
            case Answers: rule.responsive(); break;
            }
        }
    }
}

// The minute slides, and a refused take() must not use up budget. Reloads at 0, 10 and 20 fill it.
// At 60 the one at 0 is exactly a minute old and no longer counts, which leaves 10 and 20 and
// makes room for one more. Had the refusals at 30 and 59 been counted, 60 would fail too. At 61
// the budget holds 10, 20 and 60, so it is full again.
TEST(ReloadBudget, AllowsThreeReloadsInAnyMinute) {
    ReloadBudget budget;
    const ReloadBudget::Clock::time_point t0{};
    EXPECT_TRUE(budget.take(t0));
    EXPECT_TRUE(budget.take(t0 + seconds(10)));
    EXPECT_TRUE(budget.take(t0 + seconds(20)));
    EXPECT_FALSE(budget.take(t0 + seconds(30)));  // a fourth within the minute
    EXPECT_FALSE(budget.take(t0 + seconds(59)));
    EXPECT_TRUE(budget.take(t0 + seconds(60)));  // the first one has aged out
    EXPECT_FALSE(budget.take(t0 + seconds(61)));
}

TEST(UnreachablePage, SaysWhatFailedWithEveryTextEscaped) {
    // The address carries both kinds of quote, an ampersand and angle brackets, so that one string
    // exercises each replacement.
    const std::string html = unreachable_page_html({"morvela", "https://app.example/?q=\"<x>\"&y='1'",
                                                    "Could not connect: <Connection refused>", false, seconds(4)});
    EXPECT_NE(html.find("<h1>The application cannot be reached</h1>"), std::string::npos) << html;
    EXPECT_NE(html.find("https://app.example/?q=&quot;&lt;x&gt;&quot;&amp;y=&#39;1&#39;"), std::string::npos);
    EXPECT_NE(html.find("Could not connect: &lt;Connection refused&gt;"), std::string::npos);
    EXPECT_NE(html.find("tries again in 4 seconds."), std::string::npos);
    // The address appears a second time inside a double-quoted attribute, where a raw quote would
    // end the value early.
    EXPECT_NE(html.find("href=\"https://app.example/?q=&quot;&lt;x&gt;&quot;&amp;y=&#39;1&#39;\">Retry</a>"),
              std::string::npos);
    // The searches above are satisfied by one escaped copy; this one fails if a raw copy is left
    // anywhere in the page.
    EXPECT_EQ(html.find("<x>"), std::string::npos);
    EXPECT_NE(html.find("prefers-color-scheme: dark"), std::string::npos);

    // The fourth field selects the certificate wording. The delay is left at zero because this
    // page announces no retry.
    const std::string certificate = unreachable_page_html(
        {"morvela", "https://app.example/", "The certificate has expired", true, {}});
    EXPECT_NE(certificate.find("connection is not secure"), std::string::npos);
    EXPECT_NE(certificate.find("The certificate has expired"), std::string::npos);
    EXPECT_EQ(certificate.find("tries again"), std::string::npos);  // never retried by itself
    EXPECT_NE(unreachable_page_html({"m", "u", "r", false, seconds(1)}).find("in 1 second."), std::string::npos);
}

// The same sentence exists in three forms that must agree: plain text from retry_notice(), a
// quoted string in the script that updates an open page, and escaped HTML in the page as first
// built.
TEST(UnreachablePage, RetryNoticeIsAPoliteLiveRegionUpdatedAsText) {
    struct Case {
        std::string_view product;
        seconds retry_in;
        std::string notice;
        std::string script_holds;  // the text as the script sets it
    };
    const Case cases[] = {
        {"morvela", seconds(1), "Check the network connection. morvela tries again in 1 second.",
         "textContent = \"Check the network connection. morvela tries again in 1 second.\""},
        {"morvela", seconds(16), "Check the network connection. morvela tries again in 16 seconds.",
         "textContent = \"Check the network connection. morvela tries again in 16 seconds.\""},
        {"a \"b\" </script><i>", seconds(2),
         "Check the network connection. a \"b\" </script><i> tries again in 2 seconds.",
         "textContent = \"Check the network connection. a \\\"b\\\" </script><i> tries again in 2 seconds.\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notice);
        EXPECT_EQ(retry_notice(c.product, c.retry_in), c.notice);
        const std::string script = retry_notice_script(c.product, c.retry_in);
        // The script finds the paragraph by this id, so it has to match the id in the page's HTML
        // checked below.
        EXPECT_NE(script.find("getElementById('retrying')"), std::string::npos) << script;
        EXPECT_NE(script.find(c.script_holds), std::string::npos) << script;
        // textContent inserts characters as they are, which is why the third case keeps its tags
        // and escapes only the quotes for the script string. innerHTML would parse a product name
        // as markup.
        EXPECT_EQ(script.find("innerHTML"), std::string::npos) << script;
    }
    const std::string html = unreachable_page_html({"a <b>", "u", "r", false, seconds(8)});
    EXPECT_NE(html.find("<p id=\"retrying\" aria-live=\"polite\">Check the network connection. a &lt;b&gt; tries "
                        "again in 8 seconds.</p>"),
              std::string::npos)
        << html;
}

}  // namespace
}  // namespace vireo
