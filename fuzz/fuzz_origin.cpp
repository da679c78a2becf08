// The origin of a calling document, and the URL reader beside it.
//
// Properties: an address is local only when it is literally under the
// app-local origin the backend serves (vireo://localhost on Linux,
// http://vireo.localhost on Windows), with no port and nothing before the
// host; the origin keeps the address as given; a URL that parses parses
// again from its normalised text to the same record.
#include <string>

#include "core/bridge/origin.hpp"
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

    for (std::string_view served : {"vireo://localhost", "http://vireo.localhost"}) {
        const vireo::Origin origin = vireo::origin_of(address, served);
        fuzz::check(origin.url == address, "the origin changed the address");
        if (origin.local())
            fuzz::check(under(lowered(address), std::string(served), "/?#"),
                        "an address outside the served app-local origin counts as local");
    }

    if (auto url = vireo::Url::parse(address)) {
        auto again = vireo::Url::parse(url->text);
        fuzz::check(again.ok(), "a normalised URL does not parse");
        fuzz::check(*again == *url, "a normalised URL parses to another record");
        (void)url->origin();
    }
    return 0;
}
