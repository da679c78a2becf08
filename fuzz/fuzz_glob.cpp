// Glob compilation and matching.
//
// Input: pattern, NUL, text.
// Properties: compiling never crashes; a pattern compiled from a text with
// its wildcard characters escaped as one-member sets matches exactly that
// text; "*" matches everything; a text matches "<text>*" and "*<text>".
#include <string>

#include "vireo/glob.hpp"
#include "fuzz_input.hpp"

namespace {

// `text` as a pattern that matches only itself.
std::string escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '*' || c == '?' || c == '[') out.append("[").append(1, c).append("]");
        else out.push_back(c);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    const std::string_view pattern = input.field();
    const std::string_view text = input.rest();

    if (auto glob = vireo::Glob::compile(pattern)) {
        const bool matched = glob->matches(text);
        fuzz::check(matched == vireo::glob_match(pattern, text), "glob_match disagrees with Glob");
    }

    const auto self = vireo::Glob::compile(escaped(text));
    fuzz::check(self.ok(), "an escaped text does not compile");
    fuzz::check(self->matches(text), "an escaped text does not match itself");
    const auto other = vireo::Glob::compile(escaped(pattern));
    fuzz::check(other->matches(text) == (pattern == text), "an escaped text matches another text");

    fuzz::check(vireo::glob_match("*", text), "* does not match everything");
    fuzz::check(vireo::glob_match(escaped(text) + "*", text), "<text>* does not match text");
    fuzz::check(vireo::glob_match("*" + escaped(text), text), "*<text> does not match text");
    return 0;
}
