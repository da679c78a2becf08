#include "vireo/glob.hpp"

#include <cstddef>

namespace vireo {
namespace {

// What one byte of an ill-formed sequence stands for: a value past the last
// code point, so it never equals a character that a well-formed sequence
// (or an overlong spelling of it) decodes to.
constexpr char32_t kIllFormed = 0x110000;

// Decodes the UTF-8 sequence at `i`, advancing `i` past it. A malformed,
// truncated, overlong or surrogate sequence yields its first byte as one
// character of its own (kIllFormed + byte), so every text can be matched.
char32_t next_char(std::string_view s, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    size_t length = 1;
    char32_t c = lead;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
    }
    if (length > 1) {
        if (i + length > s.size()) length = 1;
        for (size_t k = 1; k < length; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80) {
                length = 1;
                break;
            }
            c = (c << 6) | (byte(i + k) & 0x3F);
        }
        static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (length > 1 && (c < kLeast[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) length = 1;
        if (length == 1) c = kIllFormed + lead;
    } else if (lead >= 0x80) {
        c = kIllFormed + lead;
    }
    i += length;
    return c;
}

}  // namespace

bool Glob::Token::admits(char32_t c) const {
    switch (kind) {
    case Kind::Literal: return c == literal;
    case Kind::AnyOne: return true;
    case Kind::AnyRun: return false;  // handled by the matcher
    case Kind::Set: break;
    }
    bool in = false;
    for (const Range& r : ranges) {
        if (c >= r.first && c <= r.last) {
            in = true;
            break;
        }
    }
    return in != negated;
}

Result<Glob> Glob::compile(std::string_view pattern) {
    Glob glob;
    glob.pattern_ = std::string(pattern);
    size_t i = 0;
    while (i < pattern.size()) {
        const size_t start = i;
        const char32_t c = next_char(pattern, i);
        Token token{};
        if (c == U'*') {
            // Adjacent stars match the same as one.
            if (!glob.tokens_.empty() && glob.tokens_.back().kind == Token::Kind::AnyRun) continue;
            token.kind = Token::Kind::AnyRun;
        } else if (c == U'?') {
            token.kind = Token::Kind::AnyOne;
        } else if (c == U'[') {
            token.kind = Token::Kind::Set;
            if (i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^')) {
                token.negated = true;
                ++i;
            }
            bool closed = false;
            bool first = true;
            while (i < pattern.size()) {
                // A ']' right after the opening (or its negation) is a member.
                if (pattern[i] == ']' && !first) {
                    ++i;
                    closed = true;
                    break;
                }
                first = false;
                const char32_t low = next_char(pattern, i);
                char32_t high = low;
                if (i + 1 < pattern.size() && pattern[i] == '-' && pattern[i + 1] != ']') {
                    ++i;
                    high = next_char(pattern, i);
                    if (high < low) {
                        return fail("glob pattern \"" + std::string(pattern) + "\": reversed range in set at offset " +
                                    std::to_string(start));
                    }
                }
                token.ranges.push_back({low, high});
            }
            if (!closed) {
                return fail("glob pattern \"" + std::string(pattern) + "\": unterminated '[' at offset " +
                            std::to_string(start));
            }
        } else {
            token.kind = Token::Kind::Literal;
            token.literal = c;
        }
        glob.tokens_.push_back(std::move(token));
    }
    return glob;
}

bool Glob::matches(std::string_view text) const {
    size_t t = 0;  // position in text (bytes)
    size_t p = 0;  // position in tokens
    // The most recent `*`: the token after it and the text position it is
    // currently assumed to stretch to.
    size_t star_p = SIZE_MAX;
    size_t star_t = 0;
    while (t < text.size()) {
        if (p < tokens_.size() && tokens_[p].kind == Token::Kind::AnyRun) {
            star_p = ++p;
            star_t = t;
            continue;
        }
        size_t next = t;
        const char32_t c = next_char(text, next);
        if (p < tokens_.size() && tokens_[p].admits(c)) {
            ++p;
            t = next;
            continue;
        }
        if (star_p == SIZE_MAX) return false;
        // Let the star swallow one more character and retry from there.
        next_char(text, star_t);
        t = star_t;
        p = star_p;
    }
    while (p < tokens_.size() && tokens_[p].kind == Token::Kind::AnyRun) ++p;
    return p == tokens_.size();
}

bool glob_match(std::string_view pattern, std::string_view text) {
    const auto glob = Glob::compile(pattern);
    return glob && glob->matches(text);
}

}  // namespace vireo
