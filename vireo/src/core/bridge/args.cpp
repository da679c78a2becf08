/*
 * Reads typed arguments out of a call's payload, which holds either JSON or raw bytes. The readers
 * look their key up through member(), check the JSON type strictly, and word a mismatch with
 * type_error() and invalid(), so a failure comes back as an Error that names the key and the
 * command. The string readers return views into the payload and the others return copies, so the
 * payload must outlive the views.
 */
#include "vireo/args.hpp"

#include <array>
#include <charconv>

namespace vireo::args {
namespace {

// std::to_chars without a format writes the shortest digits that read back as the same double.
// Text that already has a point, an exponent or the letters of "nan" and "inf" is left alone, so
// 1e+30 gets no suffix.
std::string shortest(double d) {
    std::array<char, 32> buf{};
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), d);
    if (ec != std::errc{}) return "NaN";
    std::string text(buf.data(), end);
    // An integral value still reads as floating point: 1000.0, not 1000.
    if (text.find_first_of(".eEna") == std::string::npos) text += ".0";
    return text;
}

Error invalid(std::string_view command, std::string_view key, std::string_view detail) {
    std::string m = "invalid args `";
    m.append(key).append("` for command `").append(command).append("`: ").append(detail);
    return fail(std::move(m));
}

std::string type_error(const Json& value, std::string_view expected) {
    return "invalid type: " + describe(value) + ", expected " + std::string(expected);
}

// The member `key` of the argument object, or an error for a bytes payload,
// a payload that is not an object, or a missing key.
Result<const Json*> member(const Payload& payload, std::string_view command, std::string_view key, bool required) {
    const Json* object = std::get_if<Json>(&payload);
    // Comes before the test of `required`, so a bytes payload is an error even for an optional
    // key.
    if (object == nullptr) {
        return invalid(command, key,
                       "command " + std::string(command) + " expected a value for key " + std::string(key) +
                           " but the IPC call used a bytes payload");
    }
    if (object->is_object()) {
        // The pointer leads into the payload itself; nothing is copied.
        if (auto it = object->find(key); it != object->end()) return &*it;
    }
    // A null pointer reports an absent optional member. A JSON payload that is not an object, such
    // as an array, also ends up here and counts as a missing key.
    if (!required) return static_cast<const Json*>(nullptr);
    return invalid(command, key, "command " + std::string(command) + " missing required key " + std::string(key));
}

// A member that may be missing or null, else read by `read`.
template <class T>
Result<std::optional<T>> optional_of(const Payload& payload, std::string_view command, std::string_view key,
                                     Result<T> (*read)(const Payload&, std::string_view, std::string_view)) {
    auto m = member(payload, command, key, false);
    if (!m) return Error{m.error()};
    // The null pointer (key absent) has to be tested before the JSON null, which needs the
    // dereference.
    if (*m == nullptr || (*m)->is_null()) return std::optional<T>{};
    // `read` looks the key up a second time as a required one. It is known to be present by now,
    // so what can still fail is the value's type or range.
    auto value = read(payload, command, key);
    if (!value) return Error{value.error()};
    return std::optional<T>(*value);
}

}  // namespace

std::string describe(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_integer: return "integer `" + std::to_string(value.get<int64_t>()) + "`";
    // Kept apart from the signed case because a value above the int64_t maximum would print as a
    // negative number if read as one.
    case Json::value_t::number_unsigned: return "integer `" + std::to_string(value.get<uint64_t>()) + "`";
    case Json::value_t::number_float: return "floating point `" + shortest(value.get<double>()) + "`";
    // dump() adds the quotes and escapes, so a line break in the value cannot split the message.
    case Json::value_t::string: return "string " + value.dump();
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "bytes";
    }
}

Result<std::string_view> string(const Payload& payload, std::string_view command, std::string_view key) {
    auto m = member(payload, command, key, true);
    if (!m) return Error{m.error()};
    const Json& v = **m;
    if (!v.is_string()) return invalid(command, key, type_error(v, "a borrowed string"));
    return std::string_view(v.get_ref<const std::string&>());
}

Result<std::optional<std::string_view>> optional_string(const Payload& payload, std::string_view command,
                                                        std::string_view key) {
    auto m = member(payload, command, key, false);
    if (!m) return Error{m.error()};
    const Json* v = *m;
    // Both an absent key and an explicit null give an empty optional; a value of another type is
    // still an error.
    if (v == nullptr || v->is_null()) return std::optional<std::string_view>{};
    if (!v->is_string()) return invalid(command, key, type_error(*v, "a string"));
    return std::optional<std::string_view>(v->get_ref<const std::string&>());
}

Result<std::vector<std::string_view>> string_list(const Payload& payload, std::string_view command,
                                                  std::string_view key) {
    auto m = member(payload, command, key, true);
    if (!m) return Error{m.error()};
    const Json& v = **m;
    if (!v.is_array()) return invalid(command, key, type_error(v, "a sequence"));
    std::vector<std::string_view> out;
    out.reserve(v.size());
    for (const Json& item : v) {
        // One element of the wrong type fails the whole list, and the error describes that
        // element, not the array. An empty array gives an empty list.
        if (!item.is_string()) return invalid(command, key, type_error(item, "a string"));
        out.emplace_back(item.get_ref<const std::string&>());
    }
    return out;
}

Result<uint64_t> unsigned_integer(const Payload& payload, std::string_view command, std::string_view key) {
    auto m = member(payload, command, key, true);
    if (!m) return Error{m.error()};
    const Json& v = **m;
    if (v.is_number_unsigned()) return v.get<uint64_t>();
    // The JSON library keeps signed and unsigned integers as separate types, so a non-negative
    // value stored as signed is accepted here. -1 falls through to the error, and so does 5.0,
    // which is a floating-point value.
    if (v.is_number_integer() && v.get<int64_t>() >= 0) return static_cast<uint64_t>(v.get<int64_t>());
    return invalid(command, key, type_error(v, "an unsigned integer"));
}

Result<std::optional<uint64_t>> optional_unsigned_integer(const Payload& payload, std::string_view command,
                                                          std::string_view key) {
    // Only an absent key or null gives an empty result; -1 is still refused by unsigned_integer().
    return optional_of(payload, command, key, unsigned_integer);
}

Result<bool> boolean(const Payload& payload, std::string_view command, std::string_view key) {
    auto m = member(payload, command, key, true);
    if (!m) return Error{m.error()};
    const Json& v = **m;
    // No conversion takes place: 0, 1 and "true" are refused.
    if (!v.is_boolean()) return invalid(command, key, type_error(v, "a boolean"));
    return v.get<bool>();
}

Result<std::optional<double>> optional_number(const Payload& payload, std::string_view command, std::string_view key) {
    return optional_of(payload, command, key, number);
}

Result<double> number(const Payload& payload, std::string_view command, std::string_view key) {
    auto m = member(payload, command, key, true);
    if (!m) return Error{m.error()};
    const Json& v = **m;
    // Integers pass too and are converted to double, so one beyond 2^53 may lose its last digits.
    if (!v.is_number()) return invalid(command, key, type_error(v, "a number"));
    return v.get<double>();
}

Result<std::vector<uint8_t>> bytes(const Payload& payload, std::string_view command, std::string_view key) {
    // A raw payload is the value as a whole: it is copied out and `key` plays no part. A JSON
    // payload must instead hold an array of numbers under `key`.
    if (const auto* raw = std::get_if<std::vector<uint8_t>>(&payload)) return *raw;
    auto m = member(payload, command, key, true);
    if (!m) return Error{m.error()};
    const Json& v = **m;
    if (!v.is_array()) return invalid(command, key, type_error(v, "a sequence"));
    std::vector<uint8_t> out;
    out.reserve(v.size());
    for (const Json& item : v) {
        // The type test must come first, since get() on a string would throw. 255 passes, 256 and
        // 5.0 do not, and an unsigned value above the int64_t maximum turns negative in the
        // conversion and is refused as well.
        if (!item.is_number_integer() || item.get<int64_t>() < 0 || item.get<int64_t>() > 255)
            return invalid(command, key, "invalid value: " + describe(item) + ", expected a byte");
        out.push_back(static_cast<uint8_t>(item.get<int64_t>()));
    }
    return out;
}

}  // namespace vireo::args
