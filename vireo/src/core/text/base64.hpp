// Standard base64 (RFC 4648 alphabet, '=' padding).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vireo {

std::string base64_encode(std::span<const std::uint8_t> bytes);

}  // namespace vireo
