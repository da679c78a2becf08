// The colour scheme read from the desktop's appearance setting.
#include <gtest/gtest.h>

#include "core/desktop/color_scheme.hpp"

namespace vireo {
namespace {

constexpr std::string_view kAppearance = "org.freedesktop.appearance";

// Two kinds of "nothing" are kept apart. No result means that the setting is a different one and
// should be ignored; NoPreference means that it is the colour scheme but with a missing or unknown
// value, such as 7.
TEST(DesktopColorScheme, ReadsOnlyTheAppearanceColorScheme) {
    struct Case {
        std::string_view name_space, key;
        std::optional<uint32_t> value;
        std::optional<ColorScheme> scheme;
    };
    const Case cases[] = {
        {kAppearance, "color-scheme", 1u, ColorScheme::Dark},
        {kAppearance, "color-scheme", 2u, ColorScheme::Light},
        {kAppearance, "color-scheme", 0u, ColorScheme::NoPreference},
        {kAppearance, "color-scheme", 7u, ColorScheme::NoPreference},
        {kAppearance, "color-scheme", std::nullopt, ColorScheme::NoPreference},
        {kAppearance, "accent-color", 1u, std::nullopt},
        {"org.gnome.desktop.interface", "color-scheme", 1u, std::nullopt},
        {"", "", 1u, std::nullopt},
    };
    // 99 only marks a missing value in the failure message.
    for (const Case& c : cases)
        EXPECT_EQ(desktop_color_scheme(c.name_space, c.key, c.value), c.scheme)
            << c.name_space << " " << c.key << " " << c.value.value_or(99);
}

// An explicit Dark or Light overrides the toolkit's default in both directions. With NoPreference
// the default passes through unchanged, so each scheme is tried with both defaults.
TEST(DesktopColorScheme, NoPreferenceKeepsTheToolkitDefault) {
    struct Case {
        ColorScheme scheme;
        bool toolkit_default, dark;
    };
    const Case cases[] = {
        {ColorScheme::Dark, false, true},          {ColorScheme::Dark, true, true},
        {ColorScheme::Light, false, false},        {ColorScheme::Light, true, false},
        {ColorScheme::NoPreference, false, false}, {ColorScheme::NoPreference, true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(prefer_dark(c.scheme, c.toolkit_default), c.dark)
            << static_cast<int>(c.scheme) << " default " << c.toolkit_default;
}

}  // namespace
}  // namespace vireo
