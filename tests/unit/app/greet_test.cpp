// The `greet` command, as a page would call it.
#include <gtest/gtest.h>

#include "support/reply_sink.hpp"
#include "lib.hpp"

namespace {

using vireo::Json;
using vireo::testing::RecordingSink;

// One row of the table. The name only labels failure messages, and text is the exact string
// expected in the answer, whether ok says success or error.
struct GreetCase {
    std::string name;
    vireo::Payload payload;
    bool ok;
    std::string text;
};

// The view is copied into a std::string first because the literal has to be joined to a string.
// The copy goes by length, so a name with a NUL inside, such as the three bytes a, NUL, b, comes
// through whole.
std::string hello(std::string_view n) { return "Hello, " + std::string(n) + "! You've been greeted from C++!"; }
std::string invalid(std::string_view detail) {
    return "invalid args `name` for command `greet`: " + std::string(detail);
}
// Nests inside invalid(), so a null name is expected to read: invalid args `name` for command
// `greet`: invalid type: null, expected a borrowed string.
std::string type_error(std::string_view description) {
    return invalid("invalid type: " + std::string(description) + ", expected a borrowed string");
}

TEST(Greet, RepliesAndErrorsExactly) {
    // The number rows sit on the edges of the integer types. 18446744073709551615 is the largest
    // unsigned 64-bit value and is still described as an integer, while one more is described as
    // floating point, with a trailing .0 as in 1000.0.
    const std::vector<GreetCase> cases = {
        {"Ada", Json{{"name", "Ada"}}, true, hello("Ada")},
        {"empty", Json{{"name", ""}}, true, hello("")},
        {"blanks and quotes", Json{{"name", "  \"q\" \\ \n\t "}}, true, hello("  \"q\" \\ \n\t ")},
        {"non-ASCII", Json{{"name", "Zoë 日本 🙂"}}, true, hello("Zoë 日本 🙂")},
        {"control characters", Json{{"name", std::string("a\x01\x1f", 3)}}, true, hello(std::string("a\x01\x1f", 3))},
        {"NUL inside", Json{{"name", std::string("a\0b", 3)}}, true, hello(std::string("a\0b", 3))},
        {"other members ignored", Json{{"name", "Ada"}, {"Name", 1}, {"x", {1, 2}}}, true, hello("Ada")},
        {"no arguments", Json::object(), false, invalid("command greet missing required key name")},
        {"key case differs", Json{{"Name", "Ada"}}, false, invalid("command greet missing required key name")},
        {"payload not an object", Json("Ada"), false, invalid("command greet missing required key name")},
        {"payload an array", Json::array({"Ada"}), false, invalid("command greet missing required key name")},
        {"bytes payload", std::vector<uint8_t>{1, 2, 3}, false,
         invalid("command greet expected a value for key name but the IPC call used a bytes payload")},
        {"null", Json{{"name", nullptr}}, false, type_error("null")},
        {"true", Json{{"name", true}}, false, type_error("boolean `true`")},
        {"false", Json{{"name", false}}, false, type_error("boolean `false`")},
        {"42", Json{{"name", 42}}, false, type_error("integer `42`")},
        {"-7", Json{{"name", -7}}, false, type_error("integer `-7`")},
        {"i64 min", Json::parse(R"({"name": -9223372036854775808})"), false,
         type_error("integer `-9223372036854775808`")},
        {"u64 max", Json::parse(R"({"name": 18446744073709551615})"), false,
         type_error("integer `18446744073709551615`")},
        {"2^64", Json::parse(R"({"name": 18446744073709551616})"), false,
         type_error("floating point `18446744073709551616.0`")},
        {"1.5", Json::parse(R"({"name": 1.5})"), false, type_error("floating point `1.5`")},
        {"1e3", Json::parse(R"({"name": 1e3})"), false, type_error("floating point `1000.0`")},
        {"0.1", Json::parse(R"({"name": 0.1})"), false, type_error("floating point `0.1`")},
        {"array", Json::parse(R"({"name": ["Ada"]})"), false, type_error("sequence")},
        {"nested object", Json::parse(R"({"name": {"first": {"x": 1}}})"), false, type_error("map")},
    };
    // The rows are independent, since each gets its own sink and call.
    for (const GreetCase& c : cases) {
        auto sink = std::make_shared<RecordingSink>();
        // The reply shares ownership of the sink, so the test can still read what was recorded
        // after the command has answered.
        vireo::Invoke call{"greet", c.payload, "main", "main", {}, {}, vireo::Reply(sink)};
        morvela::greet_command(call);
        // Exactly one answer is required, and this must stop the test because the next lines index
        // answers[0].
        ASSERT_EQ(sink->answers.size(), 1u) << c.name;
        EXPECT_EQ(sink->answers[0].ok, c.ok) << c.name;
        // Comparing with a JSON string means an error must also arrive as a plain string, not as
        // an object.
        EXPECT_EQ(sink->answers[0].value, Json(c.text)) << c.name;
    }
}

}  // namespace
