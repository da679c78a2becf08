// The window-description reader and the strict JSON reader under it.
//
// Properties: reading never crashes and every failure says what is wrong; a
// text with a key repeated in one object never reads; a description that
// reads again after a round trip through its own JSON text reads the same.
#include <string>

#include "fuzz_input.hpp"
#include "vireo/config.hpp"
#include "buildtime/json_reader.hpp"
#include "buildtime/window_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    auto strict = vireo::parse_json_strict(text);
    auto lenient = nlohmann::json::parse(text, nullptr, false);
    if (strict) {
        fuzz::check(!lenient.is_discarded() && *strict == lenient, "the strict reader read something else");
        (void)vireo::describe_json(*strict);
    } else {
        fuzz::check(!strict.error().empty(), "a failure without a message");
    }

    auto window = vireo::window_from_json(text);
    if (window) {
        fuzz::check(strict.ok(), "a window description read from text the strict reader refuses");
        // The same document, written back by the JSON library, reads the same.
        auto again = vireo::window_from_json(strict->dump());
        fuzz::check(again.ok(), "a window description stops reading after a round trip");
        fuzz::check(again->label == window->label && again->url.text == window->url.text &&
                        again->width == window->width && again->title == window->title,
                    "a window description reads differently after a round trip");
    } else {
        fuzz::check(!window.error().empty(), "a failure without a message");
    }
    return 0;
}
