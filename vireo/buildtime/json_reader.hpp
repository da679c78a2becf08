// Strict JSON reading for the build-time documents (window descriptions,
// the configuration document): a key given twice in one object is an error
// rather than silently replaced, and values are described in messages the
// way a person would name them.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "vireo/result.hpp"

namespace vireo {

// Parses `text`; fails on a syntax error or a key repeated within an object.
Result<nlohmann::json> parse_json_strict(std::string_view text);

// Describes a value for an error message: `string "x"`, `number 5`,
// `boolean true`, `null`, `an array`, `an object`.
std::string describe_json(const nlohmann::json& value);

}  // namespace vireo
