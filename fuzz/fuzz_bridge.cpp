// The bridge message as a page sends it, through Bridge::handle with the
// application's permission table and command table.
//
// Input: a flag byte, the message JSON, NUL, the bytes payload, NUL, a
// document address. Flag bit 0: the bytes travel; bits 1-2: which document
// sent it (app-local, the configured remote app, another remote page, or
// the address from the input). "@@KEY@@" in the JSON stands for the run's key.
//
// Properties: a call is either dropped (no answer ever) or answered exactly
// once with JSON text; a message that carries the run's key is never dropped;
// a message nested deeper than the limit is refused as such (never walked);
// a well-formed `greet` call with a string name answers the greeting.
#include <memory>
#include <string>

#include "core/bridge/bridge.hpp"
#include "core/bridge/json_depth.hpp"
#include "core/bridge/message.hpp"
#include "core/host/shell.hpp"
#include "fuzz_input.hpp"
#include "generated.hpp"
#include "lib.hpp"

namespace {

vireo::Shell& shell() {
    static auto built = std::make_unique<vireo::Shell>(
        morvela::generated::context(), std::vector<std::unique_ptr<vireo::Plugin>>{},
        [](vireo::Invoke& call) {
            if (call.command != "greet") return false;
            morvela::greet_command(call);
            return true;
        },
        std::vector<std::function<void(vireo::App&)>>{});
    return *built;
}

std::string with_key(std::string_view json, const std::string& key) {
    constexpr std::string_view kSlot = "@@KEY@@";
    std::string out;
    out.reserve(json.size());
    for (size_t at = 0;;) {
        const size_t found = json.find(kSlot, at);
        out.append(json.substr(at, found - at));
        if (found == std::string_view::npos) break;
        out.append(key);
        at = found + kSlot.size();
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vireo::Shell& s = shell();
    fuzz::Input input(data, size);
    const uint8_t flags = input.byte();
    const std::string json = with_key(input.field(), s.bridge.key());
    const std::string_view bytes = input.field();
    const std::string_view address = input.rest();

    static const char* const kDocuments[] = {"vireo://localhost/index.html", "https://app.morvela.example/",
                                             "http://127.0.0.1:8080/page"};
    const unsigned which = (flags >> 1) & 3;
    vireo::CallSite site{"main", "main", which < 3 ? std::string(kDocuments[which]) : std::string(address),
                         "vireo://localhost"};
    std::optional<std::span<const uint8_t>> payload;
    if (flags & 1) payload = fuzz::bytes_of(bytes);

    auto sink = std::make_shared<fuzz::CountingSink>();
    const bool accepted = s.bridge.handle(json, payload, site, sink);
    // No command reachable here runs on the worker pool, so every answer has
    // arrived by now.
    fuzz::check(sink->answers == (accepted ? 1 : 0),
                "a call was answered other than exactly once, or a dropped call was answered");
    const auto key = vireo::message_key(json);
    fuzz::check(!accepted || key.has_value(), "a call without a key was answered");
    if (key && *key == s.bridge.key()) fuzz::check(accepted, "a call with the run's key was dropped");
    if (!accepted) return 0;
    const auto value = vireo::Json::parse(sink->json, nullptr, false);
    fuzz::check(!value.is_discarded(), "an answer is not JSON");
    if (!sink->ok)
        fuzz::check(value.is_string() && !value.get_ref<const std::string&>().empty(), "an error answer is not a text");
    if (!vireo::json_depth_within(json))
        fuzz::check(!sink->ok && value == "Invalid command bridge call: nested too deeply",
                    "a message nested too deeply was not refused as such");

    const auto message = vireo::Json::parse(json, nullptr, false);
    if (vireo::parse_message(json, payload) && message.is_object() && message.value("cmd", "") == "greet" &&
        !(flags & 1)) {
        const auto name = message.find("payload");
        if (name != message.end() && name->is_object() && name->contains("name") && (*name)["name"].is_string())
            fuzz::check(sink->ok && value == morvela::greet((*name)["name"].get<std::string>()),
                        "greet answered something else");
    }
    return 0;
}
