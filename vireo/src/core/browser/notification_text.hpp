// What of a page's notification goes to the desktop: its title and body cut
// to a length a notification can show, so a page cannot put a message on the
// session bus that is too big for it (the bus drops the connection that sends
// one).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vireo {

// Bytes kept of a notification's title and body (before escaping).
inline constexpr size_t kNotificationTitleBytes = 256;
inline constexpr size_t kNotificationBodyBytes = 4096;

// `text` as well-formed UTF-8 (ill-formed sequences replaced by U+FFFD) of at
// most `max_bytes` bytes: a longer text is cut on a character boundary and ends
// with "…". Reads no more of `text` than it keeps.
std::string notification_text(std::string_view text, size_t max_bytes);

}  // namespace vireo
