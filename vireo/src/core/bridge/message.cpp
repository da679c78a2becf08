// Reading the bridge message a page sends.
#include "core/bridge/message.hpp"

#include <charconv>

#include "core/bridge/json_depth.hpp"

namespace vireo {
namespace {

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The code unit of the \uXXXX escape at `at` (which points at the backslash),
// if there is one.
std::optional<unsigned> escape_at(std::string_view json, size_t at) {
    if (at + 6 > json.size() || json[at] != '\\' || json[at + 1] != 'u') return std::nullopt;
    for (size_t i = at + 2; i < at + 6; ++i)
        if (!is_hex(json[i])) return std::nullopt;
    unsigned unit = 0;
    std::from_chars(json.data() + at + 2, json.data() + at + 6, unit, 16);
    return unit;
}

// `json` with every lone surrogate escape inside its strings written as
// \uFFFD; nothing when it has none. Pairs and other escapes stay as they are.
std::optional<std::string> without_lone_surrogates(std::string_view json) {
    std::string out;
    bool changed = false;
    bool in_string = false;
    size_t i = 0;
    while (i < json.size()) {
        const char c = json[i];
        if (!in_string || c != '\\') {
            if (c == '"') in_string = !in_string;
            out.push_back(c);
            ++i;
            continue;
        }
        const auto unit = escape_at(json, i);
        if (!unit || *unit < 0xD800 || *unit > 0xDFFF) {
            // Any other escape: copy it whole, so an escaped quote or
            // backslash never ends the string early.
            out.append(json.substr(i, 2));
            i += 2;
            continue;
        }
        const auto next = *unit <= 0xDBFF ? escape_at(json, i + 6) : std::nullopt;
        if (next && *next >= 0xDC00 && *next <= 0xDFFF) {
            out.append(json.substr(i, 12));
            i += 12;
            continue;
        }
        out.append("\\uFFFD");
        changed = true;
        i += 6;
    }
    if (!changed) return std::nullopt;
    return out;
}

Json read_json(std::string_view json) {
    Json value = Json::parse(json, nullptr, /*allow_exceptions=*/false);
    if (!value.is_discarded()) return value;
    // Parsed as a view, like the first try: one parser instantiation for both.
    if (auto repaired = without_lone_surrogates(json)) return Json::parse(std::string_view(*repaired), nullptr, false);
    return value;
}

Result<uint64_t> id_field(const Json* value, const char* name) {
    if (value == nullptr) return fail(std::string("missing field ") + name);
    if (!value->is_number_unsigned()) return fail(std::string("field ") + name + " is not an unsigned integer");
    return value->get<uint64_t>();
}

}  // namespace

Result<Message> parse_message(std::string_view json, std::optional<std::span<const uint8_t>> bytes) {
    if (!json_depth_within(json)) return fail(std::string(kNestedTooDeeply));
    Json object = read_json(json);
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
        if (payload != nullptr && !payload->is_null()) return fail("message carries both a JSON and a bytes payload");
        m.payload = std::vector<uint8_t>(bytes->begin(), bytes->end());
    } else if (payload == nullptr) {
        m.payload = Json::object();
    } else {
        m.payload = std::move(*payload);
    }
    return m;
}

std::optional<std::string> message_key(std::string_view json) {
    // Text nested too deeply is never built into a value; the key is found
    // the way it is in text that is not JSON.
    const Json object = json_depth_within(json) ? read_json(json) : Json(Json::value_t::discarded);
    if (!object.is_discarded()) {
        if (!object.is_object()) return std::nullopt;
        const auto key = object.find("key");
        if (key == object.end() || !key->is_string()) return std::nullopt;
        return key->get<std::string>();
    }
    constexpr std::string_view kField = R"("key":")";
    const size_t start = json.find(kField);
    if (start == std::string_view::npos) return std::nullopt;
    const size_t begin = start + kField.size();
    const size_t end = json.find('"', begin);
    if (end == std::string_view::npos) return std::nullopt;
    return std::string(json.substr(begin, end - begin));
}

}  // namespace vireo
