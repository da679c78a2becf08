// Z85: decoding arbitrary text and round trips.
//
// Properties: bytes whose length is a multiple of 4 encode, and the text
// decodes back to them; a text that decodes is the encoding of what it
// decodes to (one spelling per value); lengths that are not multiples fail.
#include <string>

#include "core/text/z85.hpp"
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);

    const auto whole = bytes.first(size - size % 4);
    const auto text = vireo::z85::encode(whole);
    fuzz::check(text.has_value() && text->size() == whole.size() / 4 * 5, "encoding failed or has the wrong size");
    const auto back = vireo::z85::decode(*text);
    fuzz::check(back && std::equal(back->begin(), back->end(), whole.begin(), whole.end()),
                "the round trip lost bytes");
    if (size % 4 != 0) fuzz::check(!vireo::z85::encode(bytes), "a length that is not a multiple of 4 encoded");

    const std::string_view as_text(reinterpret_cast<const char*>(data), size);
    if (const auto decoded = vireo::z85::decode(as_text)) {
        fuzz::check(size % 5 == 0 && decoded->size() == size / 5 * 4, "decoded to the wrong size");
        fuzz::check(vireo::z85::encode(*decoded) == std::string(as_text),
                    "a text decodes but is not the encoding of its value");
    } else if (size % 5 == 0) {
        fuzz::check(size > 0, "the empty text did not decode");
    }
    return 0;
}
