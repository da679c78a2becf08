/*
 * Builds C++ expressions as text, for pasting into generated source. The optional and vector forms
 * go through string_expr, which relies on string_literal for quoting, so a change in either shows
 * in them all.
 */
#include "cpp_literal.hpp"

#include "buildtime/codegen.hpp"

#include <charconv>
#include <system_error>

namespace vireo::buildtime {

std::string string_literal(std::string_view text) { return vireo::codegen::string_literal(text); }

std::string double_literal(double value) {
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string out(buffer, ec == std::errc{} ? end : buffer);
    // A whole number such as 3 prints as "3", which C++ would read as an int, so it becomes "3.0";
    // "1e+20" is already a double.
    if (out.find_first_of(".e") == std::string::npos) out += ".0";
    return out;
}

std::string string_expr(std::string_view text) {
    // A literal with a NUL inside needs its length, or it would end there.
    if (text.find('\0') != std::string_view::npos)
        return "std::string(" + string_literal(text) + ", " + std::to_string(text.size()) + ")";
    return "std::string(" + string_literal(text) + ")";
}

std::string optional_string(const std::optional<std::string>& text) {
    // An empty string that is present still yields a std::string expression, distinct from
    // std::nullopt.
    return text ? string_expr(*text) : "std::nullopt";
}

std::string string_vector(const std::vector<std::string>& texts) {
    std::string out = "std::vector<std::string>{";
    for (size_t i = 0; i < texts.size(); ++i) out += (i ? ", " : "") + string_expr(texts[i]);
    return out + "}";
}

}  // namespace vireo::buildtime
