// How a view comes back from failures: the schedule of automatic retries of
// an address that cannot be reached, the bound on reloads after the page's
// engine process dies, and the page shown while the address is unreachable.
// The backends decide when these apply; nothing here touches an engine.
#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace vireo {

// Retry delays that double from one second up to thirty, starting over
// once a load succeeds.
class RetrySchedule {
public:
    static constexpr std::chrono::seconds kFirst{1};
    static constexpr std::chrono::seconds kLongest{30};

    std::chrono::seconds next() noexcept;
    void reset() noexcept { attempts_ = 0; }

private:
    unsigned attempts_ = 0;
};

// At most `kReloads` automatic reloads within any `kWindow`: a page whose
// process dies again at once is not reloaded for ever.
class ReloadBudget {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr size_t kReloads = 3;
    static constexpr std::chrono::seconds kWindow{60};

    // Takes one reload at `now`, or refuses when the budget is spent.
    bool take(Clock::time_point now);

private:
    std::deque<Clock::time_point> recent_;
};

// A page whose process stops answering is never reloaded on its own: once it
// has not answered for `kAskAfter` in a row, the person is asked whether to
// wait or reload it. The time does not run while a question or dialog is open
// for the view (the page may be waiting on the person), and Wait starts it
// over. The engine reports a hang every few seconds while it lasts; a gap of
// more than `kGap` between two reports means the page answered in between.
class UnresponsiveRule {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kAskAfter{15};
    static constexpr std::chrono::seconds kGap{15};

    // One report at `now`; `dialog_open`: a question or dialog (other than
    // this rule's own) is open for the view. True: ask the person now.
    bool report(Clock::time_point now, bool dialog_open);
    // The person chose to wait: asked again after another `kAskAfter`.
    void waited(Clock::time_point now);
    // The page answers again (or was reloaded): nothing is pending.
    void responsive();
    // The question is open.
    bool asking() const noexcept { return asking_; }

private:
    std::optional<Clock::time_point> since_;  // not answering since
    Clock::time_point last_{};                // the last report
    bool asking_ = false;
};

// What the unreachable-address page says.
struct UnreachablePage {
    std::string_view product;  // the application's name
    std::string_view url;      // the address that failed
    std::string_view reason;   // the engine's description of the failure
    bool certificate = false;  // a certificate was refused: no automatic retry
    std::optional<std::chrono::seconds> retry_in;
};

// The page as one HTML document, in the application's look (light and dark),
// every text escaped. Its Retry button navigates to `url` again. The retry
// notice is a polite live region: a screen reader reads it when it changes.
std::string unreachable_page_html(const UnreachablePage& page);

// The retry notice: "Check the network connection. <product> tries again in
// N seconds."
std::string retry_notice(std::string_view product, std::chrono::seconds retry_in);

// A script for the page shown: it sets the retry notice in place, so the page
// (and the person's place in it) stays while retries fail in the background.
std::string retry_notice_script(std::string_view product, std::chrono::seconds retry_in);

// A script that puts the keyboard focus on the page's Retry button.
inline constexpr std::string_view kFocusRetryScript =
    "(() => { const r = document.getElementById('retry'); if (r) r.focus(); })();";

}  // namespace vireo
