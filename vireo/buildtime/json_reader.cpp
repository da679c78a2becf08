// Strict JSON parsing with duplicate-key detection.
#include "buildtime/json_reader.hpp"

#include <set>
#include <vector>

namespace vireo {

// Parses JSON text into a value tree while a callback watches the keys go by, and returns a parse
// failure as an error instead of letting the exception out. The callback keeps a stack with one
// key set per open object, so nested or sibling objects may share a key and only a repeat within
// one object counts. A second function words a JSON value for error messages.
Result<nlohmann::json> parse_json_strict(std::string_view text) {
    using Json = nlohmann::json;
    // One set of seen keys per object being read; the parser reports keys
    // before the value, so a repeat is caught before it replaces anything.
    std::vector<std::set<std::string>> open;
    std::string repeated;
    auto watch = [&](int, Json::parse_event_t event, Json& parsed) {
        switch (event) {
        case Json::parse_event_t::object_start: open.emplace_back(); break;
        case Json::parse_event_t::object_end:
            if (!open.empty()) open.pop_back();
            break;
        case Json::parse_event_t::key:
            // insert gives false for a key already in the innermost set; only the first repeat is
            // kept for the message.
            if (!open.empty() && !open.back().insert(parsed.get<std::string>()).second && repeated.empty())
                repeated = parsed.get<std::string>();
            break;
        default: break;
        }
        // Returning false would drop the element from the result.
        return true;
    };
    Json value;
    try {
        value = Json::parse(text.begin(), text.end(), watch);
    } catch (const Json::exception& e) {
        return fail(std::string("invalid JSON: ") + e.what());
    }
    // Reached only after the whole text has parsed, so a syntax error is reported ahead of a
    // repeated key.
    if (!repeated.empty()) return fail("key \"" + repeated + "\" given twice");
    return value;
}

std::string describe_json(const nlohmann::json& value) {
    switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return "boolean " + value.dump();
    case nlohmann::json::value_t::string: {
        // With the default handler dump would throw on invalid UTF-8.
        auto text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        // 56 bytes plus three dots and the closing quote make exactly 60.
        if (text.size() > 60) text = text.substr(0, 56) + "...\"";
        return "string " + text;
    }
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float: return "number " + value.dump();
    case nlohmann::json::value_t::array: return "an array";
    case nlohmann::json::value_t::object: return "an object";
    default: return "a value of another kind";
    }
}

}  // namespace vireo
