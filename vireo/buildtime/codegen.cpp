/*
 * Escapes arbitrary bytes one at a time, so that generated source can carry them in a string
 * literal.
 */
#include "buildtime/codegen.hpp"

namespace vireo::codegen {

std::string string_literal(std::string_view text) {
    std::string out = "\"";
    out.reserve(text.size() + 2);
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte >= 0x20 && byte < 0x7f && c != '?') {
            out += c;
        } else {
            out += '\\';
            // Two bits, then three, then three: byte 0xC3 is 195 and gives 3, 0, 3.
            out += static_cast<char>('0' + (byte >> 6));
            out += static_cast<char>('0' + ((byte >> 3) & 7));
            out += static_cast<char>('0' + (byte & 7));
        }
    }
    out += '"';
    return out;
}

}  // namespace vireo::codegen
