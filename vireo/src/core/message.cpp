#include "message.hpp"

namespace vireo {
namespace {

Result<uint64_t> id_field(const Json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end()) return fail(std::string("missing field ") + name);
    if (!it->is_number_unsigned()) return fail(std::string("field ") + name + " is not an unsigned integer");
    return it->get<uint64_t>();
}

}  // namespace

Result<Message> parse_message(std::string_view json, std::optional<std::span<const uint8_t>> bytes) {
    Json object = Json::parse(json, nullptr, /*allow_exceptions=*/false);
    if (object.is_discarded()) return fail("message is not JSON");
    if (!object.is_object()) return fail("message is not a JSON object");

    for (const auto& [name, value] : object.items()) {
        if (name != "cmd" && name != "callback" && name != "error" && name != "key" && name != "payload")
            return fail("unknown field " + Json(name).dump());
    }

    Message m;
    auto cmd = object.find("cmd");
    if (cmd == object.end() || !cmd->is_string()) return fail("field cmd is missing or not a string");
    // A call without a key is a call with the wrong key, not a malformed one.
    auto key = object.find("key");
    if (key != object.end() && !key->is_string()) return fail("field key is not a string");
    auto callback = id_field(object, "callback");
    if (!callback) return Error{callback.error()};
    auto error = id_field(object, "error");
    if (!error) return Error{error.error()};

    m.cmd = std::move(cmd->get_ref<std::string&>());
    if (key != object.end()) m.key = std::move(key->get_ref<std::string&>());
    m.callback = *callback;
    m.error = *error;

    auto payload = object.find("payload");
    if (bytes) {
        if (payload != object.end() && !payload->is_null())
            return fail("message carries both a JSON and a bytes payload");
        m.payload = std::vector<uint8_t>(bytes->begin(), bytes->end());
    } else if (payload == object.end()) {
        m.payload = Json::object();
    } else {
        m.payload = std::move(*payload);
    }
    return m;
}

}  // namespace vireo
