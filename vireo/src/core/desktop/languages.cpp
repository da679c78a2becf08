// The languages a page is told the person prefers, from the locale's settings.
#include "core/desktop/languages.hpp"

#include <algorithm>
#include <optional>

namespace vireo {
namespace {

// Builds the list of languages from the locale settings. Each entry goes through parse, which
// yields a normalised tag or nothing; preferred_languages collects the tags in order and then
// writes them out without repeats, adding the bare languages. An empty text fails the test here,
// although all_of alone would accept it.
bool every(std::string_view text, bool (*test)(char)) {
    return !text.empty() && std::all_of(text.begin(), text.end(), test);
}
// Plain ASCII ranges, so the result does not depend on the process's C locale, as std::isalpha
// would.
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

struct Tag {
    std::string language;  // "de"
    std::string full;      // "de-DE", or the language alone
};

// "de_DE.UTF-8@euro" -> de-DE; nullopt for what is no language tag.
std::optional<Tag> parse(std::string_view entry) {
    entry = entry.substr(0, entry.find_first_of(".@"));
    const size_t split = entry.find_first_of("_-");
    const std::string_view language = entry.substr(0, split);
    const std::string_view region = split == std::string_view::npos ? std::string_view() : entry.substr(split + 1);
    if (language.size() < 2 || language.size() > 3 || !every(language, is_letter)) return std::nullopt;
    // Only a two-letter or three-digit region passes. "de_" fails for its empty region, and
    // "zh_Hans_CN" because everything after the first separator counts as the region.
    if (split != std::string_view::npos &&
        !((region.size() == 2 && every(region, is_letter)) || (region.size() == 3 && every(region, is_digit))))
        return std::nullopt;
    Tag tag;
    std::transform(language.begin(), language.end(), std::back_inserter(tag.language), lower);
    tag.full = tag.language;
    if (!region.empty()) {
        tag.full += '-';
        std::transform(region.begin(), region.end(), std::back_inserter(tag.full), upper);
    }
    return tag;
}

bool is_c_locale(std::string_view locale) {
    locale = locale.substr(0, locale.find_first_of(".@"));
    return locale.empty() || locale == "C" || locale == "POSIX";
}

}  // namespace

std::vector<std::string> preferred_languages(std::string_view language_list, std::string_view messages_locale) {
    // Checked before the list is read, so a C locale wins over any LANGUAGE entries.
    if (is_c_locale(messages_locale)) return {"en-US", "en"};
    std::vector<Tag> tags;
    // `start` may equal the size, which gives one last empty entry that parse rejects. The step
    // past `end` then finishes the loop.
    for (size_t start = 0; start <= language_list.size();) {
        const size_t end = std::min(language_list.find(':', start), language_list.size());
        if (auto tag = parse(language_list.substr(start, end - start))) tags.push_back(std::move(*tag));
        start = end + 1;
    }
    if (auto tag = parse(messages_locale)) tags.push_back(std::move(*tag));

    std::vector<std::string> languages;
    auto add = [&](const std::string& tag) {
        if (std::find(languages.begin(), languages.end(), tag) == languages.end()) languages.push_back(tag);
    };
    for (size_t i = 0; i < tags.size(); ++i) {
        add(tags[i].full);
        // "de_DE:de_AT:fr" with the locale "de_DE.UTF-8" gives de-DE, de-AT, de, fr: "de" waits
        // until the next entry is another language, and the locale's own tags are dropped as
        // repeats.
        if (i + 1 == tags.size() || tags[i + 1].language != tags[i].language) add(tags[i].language);
    }
    // Reached when neither the list nor the locale held a tag that parse accepts.
    if (languages.empty()) return {"en-US", "en"};
    return languages;
}

}  // namespace vireo
