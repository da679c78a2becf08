// The single-instance rule: the instance name and who runs.
#include "core/desktop/instance.hpp"

#include <cstdint>

namespace vireo {

// Derives the name that starts on the same profile compete for, then settles which process runs by
// claiming that name or asking its holder to present itself. The folder is hashed byte by byte, so
// two spellings of one path give different names.
std::string instance_name(std::string_view identifier, std::string_view profile_folder) {
    // FNV-1a, 64 bits: stable across runs and builds, which std::hash is not.
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : profile_folder) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name(identifier);
    // D-Bus name elements may not start with a digit.
    name += ".p";
    // Highest four bits first, with leading zeros kept, so the hash always takes 16 digits.
    for (int shift = 60; shift >= 0; shift -= 4) name += kHex[(hash >> shift) & 0xf];
    return name;
}

InstanceRole settle_instance(InstanceChannel& channel, std::string_view name, std::string_view token,
                             PresentRequest on_request, std::function<void(std::chrono::milliseconds)> wait,
                             std::function<std::chrono::steady_clock::time_point()> now) {
    using std::chrono::milliseconds;
    constexpr int kAttempts = 5;
    const auto deadline = now() + kInstanceBudget;
    auto left = [&] { return std::chrono::duration_cast<milliseconds>(deadline - now()); };
    milliseconds pause{50};
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (attempt > 0) {
            // The pauses are 50, 100, 200 and 400 ms. One that would use up the remaining time is
            // not begun.
            if (left() <= pause) break;
            wait(pause);
            pause *= 2;
        }
        // Claiming comes first in each round, so a name freed during the pause is taken before
        // anyone is asked. `on_request` is passed as a copy because a later round may need it
        // again.
        if (channel.claim(name, on_request)) return InstanceRole::First;
        const milliseconds answer = left();
        if (answer <= milliseconds{0}) break;
        if (channel.request_present(name, token, answer)) return InstanceRole::HandedOver;
    }
    return InstanceRole::Unreachable;
}

}  // namespace vireo
