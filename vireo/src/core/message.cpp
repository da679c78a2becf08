/*
 * Turns the JSON text of one page call into a Message, strictly: the first problem found ends the
 * reading with an error that describes it. Members are first sorted into pointers into the parsed
 * object, then checked, and only then moved out into the result.
 */
#include "message.hpp"

namespace vireo {
namespace {

Result<uint64_t> id_field(const Json* value, const char* name) {
    if (value == nullptr) return fail(std::string("missing field ") + name);
    // Accepts 7 but refuses -1, 7.0 and "7"; nothing is converted.
    if (!value->is_number_unsigned()) return fail(std::string("field ") + name + " is not an unsigned integer");
    return value->get<uint64_t>();
}

}  // namespace

Result<Message> parse_message(std::string_view json, std::optional<std::span<const uint8_t>> bytes) {
    Json object = Json::parse(json, nullptr, /*allow_exceptions=*/false);
    if (object.is_discarded()) return fail("message is not JSON");
    if (!object.is_object()) return fail("message is not a JSON object");

    // One pass over the members: each known field found once, anything else refused.
    Json *cmd = nullptr, *key = nullptr, *callback = nullptr, *error = nullptr, *payload = nullptr;
    for (auto& [name, value] : object.get_ref<Json::object_t&>()) {
        Json** slot = name == "cmd"        ? &cmd
                      : name == "key"      ? &key
                      : name == "callback" ? &callback
                      : name == "error"    ? &error
                      : name == "payload"  ? &payload
                                           : nullptr;
        // dump() puts the name in quotes and escapes it, so odd characters from the page stay
        // readable in the error.
        if (slot == nullptr) return fail("unknown field " + Json(name).dump());
        *slot = &value;
    }

    if (cmd == nullptr || !cmd->is_string()) return fail("field cmd is missing or not a string");
    // A call without a key is a call with the wrong key, not a malformed one.
    if (key != nullptr && !key->is_string()) return fail("field key is not a string");
    auto callback_id = id_field(callback, "callback");
    if (!callback_id) return Error{callback_id.error()};
    auto error_id = id_field(error, "error");
    if (!error_id) return Error{error_id.error()};

    Message m;
    m.cmd = std::move(cmd->get_ref<std::string&>());
    if (key != nullptr) m.key = std::move(key->get_ref<std::string&>());
    m.callback = *callback_id;
    m.error = *error_id;
    if (bytes) {
        // An explicit null payload beside bytes is tolerated; any other JSON value is refused,
        // even an empty object.
        if (payload != nullptr && !payload->is_null()) return fail("message carries both a JSON and a bytes payload");
        m.payload = std::vector<uint8_t>(bytes->begin(), bytes->end());
    } else if (payload == nullptr) {
        // A missing payload becomes {}, while an explicit null without bytes stays null.
        m.payload = Json::object();
    } else {
        m.payload = std::move(*payload);
    }
    return m;
}

}  // namespace vireo
