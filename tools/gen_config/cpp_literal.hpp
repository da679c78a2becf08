// C++ source text for values: string and number literals.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vireo::buildtime {

// A narrow string literal holding exactly `text` (any bytes).
std::string string_literal(std::string_view text);
// `std::string(...)` holding exactly `text`.
std::string string_expr(std::string_view text);
// A double literal that reads back as exactly `value`.
std::string double_literal(double value);
// `std::nullopt`, or the string literal.
std::string optional_string(const std::optional<std::string>& text);
// `std::vector<std::string>{...}`.
std::string string_vector(const std::vector<std::string>& texts);
inline std::string bool_literal(bool value) { return value ? "true" : "false"; }

}  // namespace vireo::buildtime
