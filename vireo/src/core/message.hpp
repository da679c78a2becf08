// The bridge message a page sends: {cmd, callback, error, key, payload} as
// JSON text, with raw bytes beside it for a bytes payload.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vireo/invoke.hpp"
#include "vireo/result.hpp"

namespace vireo {

struct Message {
    std::string cmd;
    uint64_t callback = 0;
    uint64_t error = 0;
    std::string key;
    Payload payload;
};

// Reads a message. `bytes`, when given, is the payload and the JSON must not
// carry one. Not JSON, a missing or mistyped field, or an unknown field fails
// with a description of what is wrong.
Result<Message> parse_message(std::string_view json,
                              std::optional<std::span<const uint8_t>> bytes = std::nullopt);

}  // namespace vireo
