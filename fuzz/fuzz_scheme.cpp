// Request URL -> app-local scheme response over the application's packed
// front-end: path rules, fallbacks, sniffing, and the page policy rewrite.
//
// Input: a flag byte, then the request URL. Flag bit 0: serve with a content
// security policy configured (HTML bodies are rewritten).
//
// Properties: every request is answered with 200 (the table has an entry
// page to fall back to); without a policy the body is byte for byte one of
// the table's files, whatever the URL's dots, slashes, backslashes and
// percent escapes; every response names a content type and the window origin.
#include <set>
#include <string>
#include <vector>

#include "core/assets/scheme.hpp"
#include "fuzz_input.hpp"
#include "generated.hpp"

namespace {

const vireo::AssetTable& table() {
    static const vireo::AssetTable assets = morvela::generated::assets();
    return assets;
}

const std::set<std::vector<uint8_t>>& files() {
    static const auto all = [] {
        std::set<std::vector<uint8_t>> out;
        for (const vireo::AssetEntry& entry : table().entries()) {
            auto bytes = table().get(entry.key);
            if (!bytes) fuzz::broken("a packed file does not decompress");
            out.insert(std::move(*bytes));
        }
        return out;
    }();
    return all;
}

std::array<uint8_t, 16> fixed_nonce() { return {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}; }

bool has_header(const vireo::SchemeResponse& response, std::string_view name, std::string_view value = {}) {
    for (const auto& [n, v] : response.headers)
        if (n == name && (value.empty() || v == value)) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    const bool with_policy = input.byte() & 1;
    const std::string url(input.rest());

    vireo::SecurityConfig security;
    if (with_policy) security.csp = vireo::Csp(std::string("default-src 'self'; script-src 'self'"));
    constexpr std::string_view kOrigin = "vireo://localhost";
    const auto response = vireo::serve_asset(table(), security, url, kOrigin, fixed_nonce);

    fuzz::check(response.status == 200, "a request was not answered from the table");
    fuzz::check(has_header(response, "Access-Control-Allow-Origin", kOrigin), "no window origin");
    fuzz::check(has_header(response, "Content-Type"), "no content type");
    if (!with_policy) fuzz::check(files().contains(response.body), "a body that is not one of the table's files");

    // The path helpers on their own.
    const std::string lookup = vireo::asset_lookup_path(url);
    const std::string key = vireo::asset_key_for(lookup);
    fuzz::check(key.starts_with('/'), "an asset key without its leading '/'");
    fuzz::check(key.find("//") == std::string::npos, "an asset key with an empty segment");
    (void)vireo::asset_content_type(fuzz::bytes_of(url), lookup);
    return 0;
}
