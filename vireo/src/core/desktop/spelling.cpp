// The spell-checking languages for the person's locale.
#include "core/desktop/spelling.hpp"

#include <algorithm>

namespace vireo {

// Reduces locale names to their language and region part, keeping the given order and the spelling
// with an underscore.
std::vector<std::string> spelling_languages(std::span<const std::string_view> locale_names) {
    std::vector<std::string> languages;
    for (std::string_view name : locale_names) {
        name = name.substr(0, name.find_first_of(".@"));
        if (name.empty() || name == "C" || name == "POSIX") continue;
        // Compared after the cut, so "de_DE.UTF-8" and "de_DE" count as one.
        if (std::find(languages.begin(), languages.end(), name) == languages.end()) languages.emplace_back(name);
    }
    return languages;
}

}  // namespace vireo
