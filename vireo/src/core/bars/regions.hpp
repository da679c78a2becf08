// The regions of a window that F6 and Shift+F6 move the keyboard between
// (the page, the find bar, questions, download bars), in their order on
// screen. The backends list what is shown; the order of moves is decided here.
#pragma once

#include <cstddef>
#include <optional>

namespace vireo {

// The region to focus next among `count` regions shown, `page` being the
// page's: the one after `current` (or before it, going back), wrapping
// around; from no region (the focus is elsewhere or nowhere), the page.
size_t next_region(size_t count, std::optional<size_t> current, size_t page, bool forward) noexcept;

}  // namespace vireo
