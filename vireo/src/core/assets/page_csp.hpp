// The content security policy of a served HTML page: nonce placeholders in
// the page become fresh nonces, and the policy's script-src and style-src
// directives are extended with 'self', those nonces and the page's hashes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "vireo/assets.hpp"
#include "vireo/config.hpp"

namespace vireo {

// Texts a page writes where the shell should put a nonce, for example
// <script nonce="__VIREO_SCRIPT_NONCE__">.
inline constexpr std::string_view kScriptNoncePlaceholder = "__VIREO_SCRIPT_NONCE__";
inline constexpr std::string_view kStyleNoncePlaceholder = "__VIREO_STYLE_NONCE__";

// 16 bytes from a cryptographic generator, one call per nonce.
using NonceSource = std::function<std::array<std::uint8_t, 16>()>;

// Replaces every nonce placeholder in `html` with a fresh nonce (base64 of
// 16 random bytes) and returns the policy text with script-src receiving
// 'self' (when absent), one 'nonce-…' per script placeholder and the script
// hashes, and style-src the same for styles. Directives keep their order;
// a missing one is appended.
std::string apply_page_csp(std::string& html, const Csp& policy, std::span<const HashSource> hashes,
                           const NonceSource& nonce);

}  // namespace vireo
