// Cutting a page's notification texts to what goes to the desktop.
#include "core/browser/notification_text.hpp"

#include <cstdint>
#include <span>

#include "core/text/lossy_utf8.hpp"

namespace vireo {
namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // U+2026

// The longest prefix of `text` of at most `bytes` bytes that ends on a
// character boundary (`text` is well-formed UTF-8).
std::string_view utf8_prefix(std::string_view text, size_t bytes) {
    if (text.size() <= bytes) return text;
    size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

std::string lossy(std::string_view bytes) {
    return utf8_lossy(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace

std::string notification_text(std::string_view text, size_t max_bytes) {
    // A few bytes past the limit tell whether the text is longer, and keep a
    // character that straddles the limit whole.
    std::string head = lossy(text.substr(0, max_bytes + 4));
    if (head.size() <= max_bytes && text.size() <= max_bytes + 4) return head;
    if (max_bytes < kEllipsis.size()) return std::string(utf8_prefix(head, max_bytes));
    std::string cut(utf8_prefix(head, max_bytes - kEllipsis.size()));
    cut += kEllipsis;
    return cut;
}

}  // namespace vireo
