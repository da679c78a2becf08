// Which downloads a page may start: one a person's press or key started
// goes ahead; a page that starts them on its own gets its first one, and
// before any more the person is asked once for the site, the answer kept
// for the run.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vireo::downloads {

enum class Start { Go, Ask, Refuse };

// A person's press or key in a view counts for the download that follows
// within this time, once: HTML's transient activation, which it leaves to
// the browser to keep "a few seconds".
//   https://html.spec.whatwg.org/multipage/interaction.html#transient-activation-duration
inline constexpr std::chrono::milliseconds kActivationTime{5000};

// One view's activation: pressed by a person, used up by one download.
class Activation {
public:
    using Clock = std::chrono::steady_clock;
    void press(Clock::time_point now) { pressed_ = now; }
    // True once per press, within kActivationTime of it.
    bool consume(Clock::time_point now);

private:
    std::optional<Clock::time_point> pressed_;
};

class DownloadGate {
public:
    // `site` is the page's origin; `gestured` whether a person's activation
    // started this download.
    Start start(std::string_view site, bool gestured);
    // The person's answer to "<site> wants to download several files".
    void remember(std::string_view site, bool allow);

private:
    std::map<std::string, unsigned, std::less<>> unasked_;  // downloads a site started on its own
    std::map<std::string, bool, std::less<>> answers_;
};

}  // namespace vireo::downloads
