// Whether pages are shown the dark or the light colour scheme, from the
// desktop's appearance setting.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vireo {

enum class ColorScheme { NoPreference, Dark, Light };

// The desktop's colour scheme as the settings portal publishes it
// (namespace "org.freedesktop.appearance", key "color-scheme": 1 prefer
// dark, 2 prefer light, 0 and anything else no preference; a value that is
// no number is no preference too). nullopt: the setting is another one.
// https://flatpak.github.io/xdg-desktop-portal/docs/doc-org.freedesktop.portal.Settings.html
std::optional<ColorScheme> desktop_color_scheme(std::string_view name_space, std::string_view key,
                                                std::optional<uint32_t> value);

// Whether the toolkit should prefer its dark theme (which the engine reports
// to pages as prefers-color-scheme) for `scheme`; without a preference, what
// the toolkit had before the desktop was asked (`toolkit_default`).
bool prefer_dark(ColorScheme scheme, bool toolkit_default);

}  // namespace vireo
