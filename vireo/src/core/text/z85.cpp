/*
 * Turns binary data into Z85 text and back, four bytes to five characters. Both directions pass
 * through one 32-bit big-endian number per group, and the reverse table is built from the alphabet
 * at compile time, so the two cannot disagree.
 */
#include "core/text/z85.hpp"

#include <array>

namespace vireo::z85 {
namespace {

constexpr std::string_view kAlphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

constexpr std::array<int8_t, 256> make_decoder() {
    std::array<int8_t, 256> table{};
    // Zero is a valid digit, so characters outside the alphabet need -1.
    for (auto& v : table) v = -1;
    for (size_t i = 0; i < kAlphabet.size(); ++i) table[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
    return table;
}
constexpr auto kDecoder = make_decoder();

}  // namespace

std::optional<std::string> encode(std::span<const uint8_t> bytes) {
    if (bytes.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(bytes.size() / 4 * 5);
    for (size_t i = 0; i < bytes.size(); i += 4) {
        uint32_t value = uint32_t(bytes[i]) << 24 | uint32_t(bytes[i + 1]) << 16 | uint32_t(bytes[i + 2]) << 8 |
                         uint32_t(bytes[i + 3]);
        char block[5];
        // Remainders come out last digit first, so the block fills from the end: bytes 0 0 0 86
        // give "00011".
        for (int j = 4; j >= 0; --j) {
            block[j] = kAlphabet[value % 85];
            value /= 85;
        }
        out.append(block, 5);
    }
    return out;
}

std::optional<std::vector<uint8_t>> decode(std::string_view text) {
    if (text.size() % 5 != 0) return std::nullopt;
    std::vector<uint8_t> out;
    out.reserve(text.size() / 5 * 4);
    for (size_t i = 0; i < text.size(); i += 5) {
        uint64_t value = 0;
        for (size_t j = 0; j < 5; ++j) {
            int8_t digit = kDecoder[static_cast<uint8_t>(text[i + j])];
            if (digit < 0) return std::nullopt;
            value = value * 85 + static_cast<uint64_t>(digit);
        }
        // Five digits reach 85^5 - 1 = 4437053124, past 32 bits, so "#####" is refused; the 64-bit
        // sum holds it without wrapping.
        if (value > 0xFFFFFFFFu) return std::nullopt;
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
    }
    return out;
}

}  // namespace vireo::z85
