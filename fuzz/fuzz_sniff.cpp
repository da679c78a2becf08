// The content sniffer over arbitrary leading bytes.
//
// Properties: it answers nothing or a type name of the form "kind/sub", never
// "text/plain"; the scheme's choice between the sniffed type and the suffix
// table always names a type, and ".svg" is never sniffed.
#include "core/assets/scheme.hpp"
#include "core/assets/sniff.hpp"
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    const auto type = vireo::sniff_content_type(bytes);
    if (type) {
        fuzz::check(*type != "text/plain", "sniffed text/plain");
        const size_t slash = type->find('/');
        fuzz::check(slash != std::string_view::npos && slash > 0 && slash + 1 < type->size(), "not a type name");
    }
    // The scheme's choice between sniffing and the suffix table.
    for (std::string_view path : {"a.svg", "a.js", "index.html", "x", ""}) {
        const auto chosen = vireo::asset_content_type(bytes, path);
        fuzz::check(!chosen.empty(), "no content type");
        if (path == "a.svg") fuzz::check(chosen == "image/svg+xml", "an svg was sniffed");
    }
    return 0;
}
