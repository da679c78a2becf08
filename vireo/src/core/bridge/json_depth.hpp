// The nesting limit on JSON that pages send. Values deeper than this are
// refused before any recursive code (serialising, comparing) walks them: a
// page's value nested a few hundred thousand levels deep would otherwise
// overflow the main thread's stack, which no handler can catch.
#pragma once

#include <cstddef>
#include <string_view>

namespace vireo {

// Arrays and objects inside one another, at most.
inline constexpr std::size_t kMaxJsonDepth = 128;

// The error text for a value past the limit.
inline constexpr std::string_view kNestedTooDeeply = "nested too deeply";

// True when no array or object in `json` lies deeper than `limit` levels
// (a top-level array is level 1). Brackets inside strings do not count. One
// linear pass, no recursion; says nothing about whether the text is JSON.
bool json_depth_within(std::string_view json, std::size_t limit = kMaxJsonDepth) noexcept;

}  // namespace vireo
