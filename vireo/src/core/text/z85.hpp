// Z85 text encoding of binary data (4 bytes -> 5 characters).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vireo::z85 {

// Encodes `bytes`, whose length must be a multiple of 4; nothing otherwise.
std::optional<std::string> encode(std::span<const uint8_t> bytes);
// Decodes `text`, whose length must be a multiple of 5 and whose characters
// must be of the Z85 alphabet; nothing otherwise.
std::optional<std::vector<uint8_t>> decode(std::string_view text);

}  // namespace vireo::z85
