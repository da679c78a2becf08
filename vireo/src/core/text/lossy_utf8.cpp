#include "core/text/lossy_utf8.hpp"

#include <cstring>

namespace vireo {
namespace {

// Length of the well-formed sequence at `i`, or 0 with `bad` set to the length
// of the maximal ill-formed subpart to replace (at least 1).
std::size_t sequence_at(std::span<const std::uint8_t> b, std::size_t i, std::size_t& bad) noexcept {
    const std::uint8_t lead = b[i];
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    std::uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) lo = 0xA0;  // no overlong forms
        if (lead == 0xED) hi = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
        bad = 1;
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const bool in_range = i + k < b.size() &&
                              (k == 1 ? b[i + k] >= lo && b[i + k] <= hi : b[i + k] >= 0x80 && b[i + k] <= 0xBF);
        if (!in_range) {
            bad = k;
            return 0;
        }
    }
    return length;
}

// Index of the first byte at or after `i` that is not ASCII, taking eight
// bytes at a time: pages are mostly ASCII.
std::size_t skip_ascii(std::span<const std::uint8_t> b, std::size_t i) noexcept {
    for (; i + 8 <= b.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, b.data() + i, sizeof word);
        if (word & 0x8080808080808080ULL) break;
    }
    while (i < b.size() && b[i] < 0x80) ++i;
    return i;
}

}  // namespace

bool is_valid_utf8(std::span<const std::uint8_t> bytes) noexcept {
    std::size_t bad = 0;
    for (std::size_t i = skip_ascii(bytes, 0); i < bytes.size(); i = skip_ascii(bytes, i)) {
        const std::size_t n = sequence_at(bytes, i, bad);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string utf8_lossy(std::span<const std::uint8_t> bytes) {
    if (is_valid_utf8(bytes)) return {bytes.begin(), bytes.end()};
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    std::size_t bad = 0;
    while (i < bytes.size()) {
        const std::size_t n = sequence_at(bytes, i, bad);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            i += bad;
            continue;
        }
        out.append(reinterpret_cast<const char*>(bytes.data() + i), n);
        i += n;
    }
    return out;
}

}  // namespace vireo
