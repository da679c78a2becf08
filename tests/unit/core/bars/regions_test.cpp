// The moves of F6 and Shift+F6 between a window's regions, as a table.
#include "core/bars/regions.hpp"

#include <gtest/gtest.h>

namespace vireo {
namespace {

TEST(Regions, F6MovesOnAndBackAroundTheRegionsShown) {
    struct Case {
        size_t count;
        std::optional<size_t> current;
        size_t page;
        bool forward;
        size_t expected;
    };
    // Regions top to bottom: a question (0), the page (1), the find bar (2), a download (3).
    const Case cases[] = {
        {4, 0, 1, true, 1},
        {4, 1, 1, true, 2},
        {4, 2, 1, true, 3},
        {4, 3, 1, true, 0},   // wraps to the top
        {4, 0, 1, false, 3},  // and back round the other way
        {4, 2, 1, false, 1},
        {4, std::nullopt, 1, true, 1},  // from nowhere: the page
        {4, std::nullopt, 1, false, 1},
        {1, 0, 0, true, 0},  // only the page: it stays there
        {1, 0, 0, false, 0},
        {3, 7, 0, true, 0},  // a region that went away counts as none
        {0, std::nullopt, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " regions, from " << (c.current ? int(*c.current) : -1)
                                        << (c.forward ? " on" : " back"));
        EXPECT_EQ(next_region(c.count, c.current, c.page, c.forward), c.expected);
    }
}

}  // namespace
}  // namespace vireo
