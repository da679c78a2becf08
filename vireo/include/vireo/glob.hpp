// Glob patterns over labels, URLs and paths: `*` matches any run of
// characters ('/' and ':' included), `?` exactly one character, `[...]` one
// character from a set or range (`[!...]` or `[^...]` negates it). Every other
// character, backslash included, stands for itself. Matching is
// case-sensitive, covers the whole text, and treats UTF-8 sequences as single
// characters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vireo/result.hpp"

namespace vireo {

class Glob {
public:
    // Fails on an unterminated `[` set or a reversed range such as `[z-a]`.
    static Result<Glob> compile(std::string_view pattern);

    // Runs in O(pattern x text) at worst: a failed match resumes only from
    // the most recent `*`, never re-trying earlier ones.
    bool matches(std::string_view text) const;

    const std::string& pattern() const noexcept { return pattern_; }

private:
    struct Range {
        char32_t first;
        char32_t last;
    };
    struct Token {
        enum class Kind { Literal, AnyOne, AnyRun, Set };
        Kind kind;
        char32_t literal = 0;
        bool negated = false;
        std::vector<Range> ranges;
        bool admits(char32_t c) const;
    };

    std::string pattern_;
    std::vector<Token> tokens_;
};

// Compiles and matches in one go; a pattern that does not compile matches
// nothing.
bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace vireo
