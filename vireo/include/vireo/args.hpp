// Decoding of named command arguments from a call's payload, with the
// bridge's argument error texts:
//   "invalid args `<key>` for command `<command>`: <detail>".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vireo/invoke.hpp"
#include "vireo/result.hpp"

namespace vireo::args {

// How a JSON value is described in a type error: "null", "boolean `true`",
// "integer `42`", "floating point `1.5`", "string \"x\"", "sequence", "map".
std::string describe(const Json& value);

// A required string, as a view into the payload (no copy).
Result<std::string_view> string(const Payload& payload, std::string_view command, std::string_view key);
// An optional string: absent or null gives nothing.
Result<std::optional<std::string_view>> optional_string(const Payload& payload, std::string_view command,
                                                        std::string_view key);
// A required integer of zero or more.
Result<uint64_t> unsigned_integer(const Payload& payload, std::string_view command, std::string_view key);
// An optional unsigned integer: absent or null gives nothing.
Result<std::optional<uint64_t>> optional_unsigned_integer(const Payload& payload, std::string_view command,
                                                          std::string_view key);
// A required boolean.
Result<bool> boolean(const Payload& payload, std::string_view command, std::string_view key);
// A required number (integer or floating point).
Result<double> number(const Payload& payload, std::string_view command, std::string_view key);
// An optional number: absent or null gives nothing.
Result<std::optional<double>> optional_number(const Payload& payload, std::string_view command, std::string_view key);
// Required bytes: the call's bytes payload, or an array of integers 0..255.
Result<std::vector<uint8_t>> bytes(const Payload& payload, std::string_view command, std::string_view key);
// A required array of strings.
Result<std::vector<std::string_view>> string_list(const Payload& payload, std::string_view command,
                                                  std::string_view key);

}  // namespace vireo::args
