// The order of moves between a window's regions.
#include "core/bars/regions.hpp"

namespace vireo {

size_t next_region(size_t count, std::optional<size_t> current, size_t page, bool forward) noexcept {
    if (count == 0) return 0;
    if (!current || *current >= count) return page < count ? page : 0;
    return forward ? (*current + 1) % count : (*current + count - 1) % count;
}

}  // namespace vireo
