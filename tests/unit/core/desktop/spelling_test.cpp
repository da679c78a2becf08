// The spell-checking languages read from the locale's language names.
#include <gtest/gtest.h>

#include "core/desktop/spelling.hpp"

namespace vireo {
namespace {

// The encoding and any @ modifier are cut off and repeats dropped, keeping the first position:
// "de_DE.UTF-8" and "de_DE" become one "de_DE". C and POSIX name no language, so a list of just
// those gives an empty result.
TEST(SpellingLanguages, KeepLanguagesInOrderWithoutEncodingOrTheCLocale) {
    struct Case {
        std::vector<std::string_view> names;
        std::vector<std::string> languages;
    };
    const Case cases[] = {
        {{"de_DE.UTF-8", "de_DE", "de.UTF-8", "de", "C"}, {"de_DE", "de"}},
        {{"sr_RS.UTF-8@latin", "sr_RS@latin", "sr_RS", "sr", "en_GB", "C"}, {"sr_RS", "sr", "en_GB"}},
        {{"C.UTF-8", "C", "POSIX"}, {}},
        {{}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(spelling_languages(c.names), c.languages) << c.names.size();
}

}  // namespace
}  // namespace vireo
