// Reading bytes as UTF-8 text, with every ill-formed sequence replaced by
// U+FFFD (one replacement per maximal ill-formed subpart).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vireo {

// True when the bytes are well-formed UTF-8.
bool is_valid_utf8(std::span<const std::uint8_t> bytes) noexcept;

// The bytes as UTF-8 text, with ill-formed sequences replaced by U+FFFD.
std::string utf8_lossy(std::span<const std::uint8_t> bytes);

}  // namespace vireo
