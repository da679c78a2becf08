// Content-type sniffing over a body's leading bytes: well-known binary file
// signatures, then the HTML, XML and shell-script openings of text.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vireo {

// The content type the leading bytes identify, or nothing when they match no
// signature. Never answers "text/plain": plain text is left to the caller's
// suffix table.
std::optional<std::string_view> sniff_content_type(std::span<const std::uint8_t> bytes);

}  // namespace vireo
