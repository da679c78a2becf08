// The colour scheme pages are shown, from the desktop's appearance setting.
#include "core/desktop/color_scheme.hpp"

namespace vireo {

// Turns the desktop's setting into a colour scheme, and that scheme into the toolkit's yes or no
// for dark.
std::optional<ColorScheme> desktop_color_scheme(std::string_view name_space, std::string_view key,
                                                std::optional<uint32_t> value) {
    if (name_space != "org.freedesktop.appearance" || key != "color-scheme") return std::nullopt;
    if (value == 1u) return ColorScheme::Dark;
    if (value == 2u) return ColorScheme::Light;
    // An absent value compares unequal to both numbers and ends here, so nullopt is returned only
    // for a different setting.
    return ColorScheme::NoPreference;
}

bool prefer_dark(ColorScheme scheme, bool toolkit_default) {
    switch (scheme) {
    case ColorScheme::Dark: return true;
    case ColorScheme::Light: return false;
    case ColorScheme::NoPreference: break;
    }
    return toolkit_default;
}

}  // namespace vireo
