// The spell-checking languages for the person's locale.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vireo {

// The languages named by `locale_names` (most preferred first, as the
// system lists them: "de_DE.UTF-8", "de_DE", "de", "C"), without encoding
// or modifier, without "C" and "POSIX", each once, in order.
std::vector<std::string> spelling_languages(std::span<const std::string_view> locale_names);

// What is checked when none of the person's languages is installed.
inline constexpr std::string_view kFallbackSpellingLanguage = "en_US";

}  // namespace vireo
