// The nesting limit on page JSON: counted in one pass, strings ignored.
#include "core/bridge/json_depth.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vireo {
namespace {

std::string nested(size_t depth, char open = '[', char close = ']') {
    return std::string(depth, open) + std::string(depth, close);
}

TEST(JsonDepth, CountsArraysAndObjectsOutsideStrings) {
    struct Case {
        std::string json;
        size_t limit;
        bool within;
    };
    const Case cases[] = {
        {"", 0, true},
        {"1", 0, true},
        {"[]", 0, false},
        {"[]", 1, true},
        {nested(128), 128, true},
        {nested(129), 128, false},
        {nested(200000), 128, false},
        {std::string(200000, '{'), 128, false},
        {R"({"a":{"b":[[1]]}})", 4, true},
        {R"({"a":{"b":[[1]]}})", 3, false},
        // Siblings do not add up.
        {"[" + std::string(500, '0') + nested(3) + "," + nested(3) + "]", 4, true},
        // Brackets inside strings, escaped quotes and backslashes.
        {R"(["[[[[[[", "\"[[[[", "\\", "]]]]"])", 1, true},
        {R"(["\\"[[)", 2, false},
        {R"({"k\"[":[])", 2, true},
        // Unbalanced closers never go below zero.
        {"]]]][[", 2, true},
        {"]]]][[[", 2, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(json_depth_within(c.json, c.limit), c.within) << c.json.substr(0, 60) << " limit " << c.limit;
    EXPECT_TRUE(json_depth_within(nested(kMaxJsonDepth)));
    EXPECT_FALSE(json_depth_within(nested(kMaxJsonDepth + 1)));
}

}  // namespace
}  // namespace vireo
