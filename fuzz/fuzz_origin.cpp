// The origin of a calling document, and the URL reader beside it.
//
// Properties: an address is local only when it is literally under the
// app-local origin (vireo://localhost, or http(s)://vireo.localhost with an
// optional port), with nothing before the host; the origin keeps the address
// as given; a URL that parses parses again from its normalised text to the
// same record.
#include <string>

#include "core/origin.hpp"
#include "fuzz_input.hpp"
#include "vireo/url.hpp"

namespace {

std::string lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Whether `url` starts with `prefix` (lower-case) followed by the end or one
// of `next`.
bool under(const std::string& url, std::string_view prefix, std::string_view next) {
    if (!url.starts_with(prefix)) return false;
    return url.size() == prefix.size() || next.find(url[prefix.size()]) != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view address(reinterpret_cast<const char*>(data), size);

    const vireo::Origin origin = vireo::origin_of(address);
    fuzz::check(origin.url == address, "the origin changed the address");
    if (origin.local()) {
        const std::string url = lowered(address);
        fuzz::check(under(url, "vireo://localhost", "/?#:") || under(url, "http://vireo.localhost", "/?#:") ||
                        under(url, "https://vireo.localhost", "/?#:"),
                    "an address outside the app-local origin counts as local");
    }
    const std::string_view served[] = {"vireo", "asset"};
    const vireo::Origin wider = vireo::origin_of(address, served);
    if (origin.local()) fuzz::check(wider.local(), "serving more schemes made an address remote");

    if (auto url = vireo::Url::parse(address)) {
        auto again = vireo::Url::parse(url->text);
        fuzz::check(again.ok(), "a normalised URL does not parse");
        fuzz::check(*again == *url, "a normalised URL parses to another record");
        (void)url->origin();
    }
    return 0;
}
