// The languages a page is told the person prefers (Accept-Language,
// navigator.languages), read from the locale's settings.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vireo {

// Language tags ("de-DE", "de"), most preferred first: the entries of
// `language_list` (LANGUAGE: "de_DE:fr"), then `messages_locale` (LC_ALL,
// else LC_MESSAGES, else LANG: "de_DE.UTF-8"). Each tag with a region is
// followed by its language alone, once no entry of the same language comes
// next, as browsers send them. Encodings and modifiers are dropped, entries
// that are no language tag are skipped, and each tag appears once. As in
// gettext, LANGUAGE counts only when the locale is not C. An empty, C or
// POSIX locale, or one that names no language, gives US English ("en-US",
// "en"), as browsers send there; the engine itself would send "C".
std::vector<std::string> preferred_languages(std::string_view language_list, std::string_view messages_locale);

}  // namespace vireo
