// Accelerator strings read into modifiers and one key, and the ones refused.
#include <gtest/gtest.h>

#include "core/models/accelerator.hpp"

namespace vireo {
namespace {

// Parses accelerator strings and checks both the resulting value and the text written back from
// it, or the exact error. keys() builds the expected value with the key first and the modifiers
// off by default, the reverse of the field order in Accelerator. Both tests stop at the first row
// with the wrong outcome, because the lines after it read the value or the error.
Accelerator keys(std::string key, bool ctrl = false, bool shift = false, bool alt = false, bool super = false) {
    return Accelerator{ctrl, shift, alt, super, std::move(key)};
}

TEST(Accelerator, ReadsModifiersAndKeys) {
    struct Case {
        std::string text;
        Accelerator want;
        std::string canonical;
    };
    // Different spellings must end in one canonical text: "Ctrl++" and "Ctrl+Plus" both give
    // Ctrl+Plus. "CmdOrCtrl" sets ctrl, while "Cmd" alone sets super.
    const Case cases[] = {
        {"CmdOrCtrl+Shift+K", keys("K", true, true), "Ctrl+Shift+K"},
        {"commandorcontrol+q", keys("Q", true), "Ctrl+Q"},
        {"Control+Alt+Delete", keys("Delete", true, false, true), "Ctrl+Alt+Delete"},
        {"Super+Option+F12", keys("F12", false, false, true, true), "Super+Alt+F12"},
        {"Cmd+1", keys("1", false, false, false, true), "Super+1"},
        {"Meta+Space", keys("Space", false, false, false, true), "Super+Space"},
        {"F1", keys("F1"), "F1"},
        {"f24", keys("F24"), "F24"},
        {"Shift+Return", keys("Enter", false, true), "Shift+Enter"},
        {"Esc", keys("Escape"), "Escape"},
        {"Ctrl+PageDown", keys("PageDown", true), "Ctrl+PageDown"},
        {"Ctrl+ArrowLeft", keys("Left", true), "Ctrl+Left"},
        {"Ctrl+,", keys(",", true), "Ctrl+,"},
        {"Ctrl++", keys("Plus", true), "Ctrl+Plus"},
        {"+", keys("Plus"), "Plus"},
        {"Ctrl+Plus", keys("Plus", true), "Ctrl+Plus"},
    };
    for (const Case& c : cases) {
        auto parsed = parse_accelerator(c.text);
        ASSERT_TRUE(parsed) << c.text << ": " << parsed.error();
        EXPECT_EQ(*parsed, c.want) << c.text;
        EXPECT_EQ(accelerator_text(*parsed), c.canonical) << c.text;
    }
}

TEST(Accelerator, RefusesWhatNamesNoSingleKey) {
    struct Case {
        std::string text;
        std::string error;
    };
    // A plus sign is a key only at the very end after a separator, or alone. So "Ctrl+" and
    // "Ctrl++K" have an empty part, while "A++" reads as A followed by Plus and fails because A is
    // no modifier. F0 and F25 lie just outside F1 to F24.
    const Case cases[] = {
        {"", "no key"},
        {"Ctrl+", "empty part"},
        {"Ctrl+Shift", "no key after the modifiers"},
        {"Ctrl+Ctrl+K", "modifier `Ctrl` given twice"},
        {"K+Ctrl", "`K` is not a modifier; the key comes last"},
        {"A++", "`A` is not a modifier; the key comes last"},
        {"Ctrl+Hyper", "unknown key `Hyper`"},
        {"F0", "unknown key `F0`"},
        {"F25", "unknown key `F25`"},
        {"Ctrl+\xC3\xA9", "unknown key `\xC3\xA9`"},
        {"Ctrl++K", "empty part"},
    };
    for (const Case& c : cases) {
        auto parsed = parse_accelerator(c.text);
        ASSERT_FALSE(parsed) << c.text << " was read as " << accelerator_text(*parsed);
        EXPECT_EQ(parsed.error(), "invalid accelerator `" + c.text + "`: " + c.error) << c.text;
    }
}

}  // namespace
}  // namespace vireo
