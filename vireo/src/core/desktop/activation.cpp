// The launcher's activation token: which one a start was given and which
// may be handed over.
#include "core/desktop/activation.hpp"

#include <algorithm>
#include <cstdint>
#include <span>

#include "core/text/lossy_utf8.hpp"

namespace vireo {

// Picks the activation token from the environment, passing each candidate through the same check
// that decides what may be handed over.
bool usable_activation_token(std::string_view token) {
    if (token.empty() || token.size() > kMaxActivationToken) return false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(token.data());
    if (!is_valid_utf8(std::span<const std::uint8_t>(bytes, token.size()))) return false;
    return std::none_of(token.begin(), token.end(), [](char c) {
        // Where char is signed, bytes of multi-byte characters are negative and would count as
        // control characters without this cast.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
}

std::string launch_activation_token(const std::function<const char*(const char*)>& getenv) {
    // An unusable value in the first variable does not end the search; the second is still tried.
    for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
        const char* value = getenv(name);
        if (value != nullptr && usable_activation_token(value)) return value;
    }
    return {};
}

}  // namespace vireo
