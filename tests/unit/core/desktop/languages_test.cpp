// The preferred languages read from LANGUAGE and the messages locale.
#include <gtest/gtest.h>

#include "core/desktop/languages.hpp"

namespace vireo {
namespace {

TEST(PreferredLanguages, ListTheLocaleLanguagesWithTheirFallbacks) {
    struct Case {
        std::string_view language_list, locale;
        std::vector<std::string> languages;
    };
    const Case cases[] = {
        {"", "de_DE.UTF-8", {"de-DE", "de"}},
        {"", "de", {"de"}},
        {"", "pt_BR.utf8@variant", {"pt-BR", "pt"}},
        {"", "es_419.UTF-8", {"es-419", "es"}},
        // LANGUAGE first, then the locale; a language's fallback comes after
        // the last of its run of entries.
        {"fr_CA:en_GB:en_US", "de_DE.UTF-8", {"fr-CA", "fr", "en-GB", "en-US", "en", "de-DE", "de"}},
        {"de_DE:en", "de_DE.UTF-8", {"de-DE", "de", "en"}},
        {"de:de_AT", "de_DE.UTF-8", {"de", "de-AT", "de-DE"}},
        // Case is normalised; '-' is taken like '_'.
        {"EN-us", "DE_de.UTF-8", {"en-US", "en", "de-DE", "de"}},
        // Entries that are no language tag are skipped, empty ones too.
        {"::x:english:de_Deutschland:fr_F1:nl_NL", "it_IT", {"nl-NL", "nl", "it-IT", "it"}},
        // A locale naming no language gives US English; so does a C locale,
        // where gettext ignores LANGUAGE.
        {"", "1234", {"en-US", "en"}},
        {"x:y", "english", {"en-US", "en"}},
        {"de_DE", "C", {"en-US", "en"}},
        {"de_DE", "C.UTF-8", {"en-US", "en"}},
        {"de_DE", "POSIX", {"en-US", "en"}},
        {"de_DE", "", {"en-US", "en"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(preferred_languages(c.language_list, c.locale), c.languages)
            << "LANGUAGE=" << c.language_list << " locale=" << c.locale;
}

}  // namespace
}  // namespace vireo
