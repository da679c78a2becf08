// How soon a page may open a dialog again (print) after the person closed
// its last one: a page that reopens it at once would otherwise keep the
// person from doing anything else, closing the window included.
#pragma once

#include <chrono>

namespace vireo {

class DialogThrottle {
public:
    using Clock = std::chrono::steady_clock;

    // The quiet time after the first dismissal, and the most it grows to.
    static constexpr std::chrono::seconds kFirstWait{2};
    static constexpr std::chrono::seconds kLongestWait{32};

    // Whether a dialog the page asks for at `now` is shown (else it is dropped).
    bool may_open(Clock::time_point now) const noexcept;
    // The person closed a dialog the page had opened without using it: the
    // page must wait before the next one, twice as long after each dismissal
    // in a row.
    void dismissed(Clock::time_point now) noexcept;
    // The person used the dialog (printed): the page is trusted again.
    void used() noexcept;

    // The quiet time now in force after the last dismissal.
    std::chrono::seconds wait() const noexcept;

private:
    int dismissals_ = 0;  // in a row
    Clock::time_point last_{};
};

}  // namespace vireo
