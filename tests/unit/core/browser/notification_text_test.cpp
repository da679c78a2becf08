// Notification texts cut before they go to the desktop: short texts pass
// whole, long ones end in "…" on a character boundary within the limit, and
// ill-formed UTF-8 is replaced rather than sent.
#include <gtest/gtest.h>

#include "core/browser/notification_text.hpp"

namespace vireo {
namespace {

TEST(NotificationText, KeepsShortTextsAndCutsLongOnesOnACharacterBoundary) {
    const std::string e = "\xC3\xA9";             // é, two bytes
    const std::string ellipsis = "\xE2\x80\xA6";  // …, three bytes
    const struct {
        std::string text;
        size_t max;
        std::string kept;
    } cases[] = {
        {"", 10, ""},
        {"Build finished", 14, "Build finished"},
        {"Build finished", 15, "Build finished"},
        {"Build finished", 13, "Build fini" + ellipsis},
        {"abcdefghijk", 4, "a" + ellipsis},
        {"abcdefghijk", 3, ellipsis},
        {"abcdefghijk", 2, "ab"},
        // A character that would straddle the cut goes whole.
        {"ab" + e + e + e, 7, "ab" + e + ellipsis},
        {"ab" + e + e + e, 8, "ab" + e + e + e},
        {"ab" + e + "cdefgh", 6, "ab" + ellipsis},
        {"abc" + e + "defgh", 7, "abc" + ellipsis},
        // Ill-formed bytes become U+FFFD, never a broken sequence.
        {"a\xFF"
         "b",
         10,
         "a\xEF\xBF\xBD"
         "b"},
        {std::string(1 << 20, 'x'), 256, std::string(253, 'x') + ellipsis},
    };
    for (const auto& c : cases) {
        const std::string kept = notification_text(c.text, c.max);
        EXPECT_EQ(kept, c.kept) << "text of " << c.text.size() << " bytes, at most " << c.max;
        EXPECT_LE(kept.size(), c.max) << "text of " << c.text.size() << " bytes";
    }
}

}  // namespace
}  // namespace vireo
