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
// carry one. Not JSON, nesting deeper than kMaxJsonDepth, a missing or
// mistyped field, or an unknown field fails with a description of what is
// wrong. Lone UTF-16 surrogates written as
// JSON escapes (a page's JSON.stringify writes them so) read as U+FFFD, as
// the engine's own text encoder does.
Result<Message> parse_message(std::string_view json, std::optional<std::span<const uint8_t>> bytes = std::nullopt);

// The key a message carries, also when the message cannot be read as a call
// (so that a call with the right key is still answered): the "key" member of
// a JSON object, or for text that is not JSON the value written as
// "key":"..." the way the bridge script writes it.
std::optional<std::string> message_key(std::string_view json);

}  // namespace vireo
