// The quiet time a page keeps between the dialogs it opens.
#include "core/browser/dialog_throttle.hpp"

#include <algorithm>

namespace vireo {

std::chrono::seconds DialogThrottle::wait() const noexcept {
    if (dismissals_ == 0) return std::chrono::seconds{0};
    // 2, 4, 8, 16, then 32 s; the shift stays small however many there were.
    const int doublings = std::min(dismissals_ - 1, 5);
    return std::min(kFirstWait * (1 << doublings), std::chrono::duration_cast<std::chrono::seconds>(kLongestWait));
}

bool DialogThrottle::may_open(Clock::time_point now) const noexcept {
    return dismissals_ == 0 || now - last_ >= wait();
}

void DialogThrottle::dismissed(Clock::time_point now) noexcept {
    if (dismissals_ < 1000) ++dismissals_;
    last_ = now;
}

void DialogThrottle::used() noexcept { dismissals_ = 0; }

}  // namespace vireo
