// The opener's scope check: reading scope entries, and admitting URLs and
// paths with or without a program.
//
// Input: a flag byte, an allow entry (JSON), NUL, a deny entry (JSON), NUL,
// the `with` value, NUL, the URL or path. Flag bit 0: `with` is given; bit 1:
// check a path instead of a URL.
//
// Properties: an entry that reads is usable; a matching deny entry always
// refuses; with the program's own default scope only mailto:, tel:, http://
// and https:// URLs are admitted, and only without a program.
#include <optional>
#include <string>

#include "fuzz_input.hpp"
#include "opener/scope.hpp"

namespace {

using vireo::opener::OpenerScope;
using vireo::opener::ScopeEntry;

const vireo::Scope& default_scope() {
    static const vireo::Scope scope{
        {R"({"url":"mailto:*"})", R"({"url":"tel:*"})", R"({"url":"http://*"})", R"({"url":"https://*"})"}, {}};
    return scope;
}

const vireo::opener::BaseDirs& base() {
    static const vireo::opener::BaseDirs dirs{{{"HOME", "/nonexistent-fuzz/home"},
                                               {"TEMP", "/nonexistent-fuzz/tmp"},
                                               {"APPDATA", "/nonexistent-fuzz/data/com.morvela.app"}}};
    return dirs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    const uint8_t flags = input.byte();
    const std::string allow(input.field());
    const std::string deny(input.field());
    const std::string_view with_text = input.field();
    const std::string_view target = input.rest();
    const std::optional<std::string_view> with = flags & 1 ? std::optional(with_text) : std::nullopt;

    const auto deny_entry = ScopeEntry::read(deny);
    (void)ScopeEntry::read(allow);

    const vireo::Scope own{{allow}, {deny}};
    if (auto scope = OpenerScope::read({&own, 1}, &default_scope())) {
        if (flags & 2) {
            (void)scope->admits_path(target, with, base());
        } else {
            const bool admitted = scope->admits_url(target, with);
            if (deny_entry && deny_entry->url && deny_entry->url->matches(target) && deny_entry->app.applies(with))
                fuzz::check(!admitted, "a matching deny entry did not refuse");
        }
    }

    auto defaults = OpenerScope::read({}, &default_scope());
    fuzz::check(defaults.ok(), "the default scope does not read");
    if (defaults->admits_url(target, with)) {
        fuzz::check(!with, "the default scope admitted a program");
        fuzz::check(target.starts_with("mailto:") || target.starts_with("tel:") || target.starts_with("http://") ||
                        target.starts_with("https://"),
                    "the default scope admitted another scheme");
    }
    return 0;
}
