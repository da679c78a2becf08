// Argument decoding of `greet` (vireo::args through morvela::greet_command)
// and of the other argument shapes, from a JSON payload or a bytes payload.
//
// Input: a flag byte (bit 0: the rest is a bytes payload), then the payload.
// Properties: greet answers exactly once; with a string `name` it resolves
// with the greeting, otherwise it rejects with the bridge's argument error for
// `name`; the decoders agree with the payload they read.
#include <memory>
#include <string>

#include "fuzz_input.hpp"
#include "lib.hpp"
#include "vireo/args.hpp"

namespace {

bool starts_with(const vireo::Json& value, std::string_view prefix) {
    return value.is_string() && value.get_ref<const std::string&>().starts_with(prefix);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    const bool bytes = input.byte() & 1;
    const std::string_view text = input.rest();
    vireo::Payload payload;
    if (bytes) {
        const auto b = fuzz::bytes_of(text);
        payload = std::vector<uint8_t>(b.begin(), b.end());
    } else {
        vireo::Json json = vireo::Json::parse(text, nullptr, false);
        if (json.is_discarded()) return 0;
        payload = std::move(json);
    }

    const vireo::Json* object = std::get_if<vireo::Json>(&payload);
    const vireo::Json* name = object && object->is_object() && object->contains("name") ? &(*object)["name"] : nullptr;

    auto sink = std::make_shared<fuzz::CountingSink>();
    vireo::Invoke call{"greet", payload, "main", "main", {}, {}, vireo::Reply(sink)};
    morvela::greet_command(call);
    fuzz::check(sink->answers == 1, "greet did not answer exactly once");
    const auto answer = vireo::Json::parse(sink->json, nullptr, false);
    fuzz::check(!answer.is_discarded(), "the answer is not JSON");
    if (name != nullptr && name->is_string()) {
        fuzz::check(sink->ok && answer == morvela::greet(name->get_ref<const std::string&>()), "wrong greeting");
    } else {
        fuzz::check(!sink->ok && starts_with(answer, "invalid args `name` for command `greet`: "),
                    "wrong argument error");
    }

    // The other decoders over the same payload.
    for (std::string_view key : {"name", "with", "paths", ""}) {
        auto required = vireo::args::string(payload, "cmd", key);
        auto optional = vireo::args::optional_string(payload, "cmd", key);
        auto list = vireo::args::string_list(payload, "cmd", key);
        if (required)
            fuzz::check(optional && *optional && **optional == *required, "string and optional_string disagree");
        if (!required) fuzz::check(required.error().starts_with("invalid args `"), "an argument error of another form");
        if (list) {
            const auto& array = object->at(std::string(key));
            fuzz::check(list->size() == array.size(), "string_list lost items");
        }
    }
    if (object != nullptr) (void)vireo::args::describe(*object);
    return 0;
}
