// What the shell's bars do while the page is fullscreen: find and download
// bars give way, a question ends fullscreen and stays.
#include <gtest/gtest.h>

#include "core/bars/fullscreen_bars.hpp"

namespace vireo {
namespace {

TEST(FullscreenBars, OnlyAQuestionShowsAndItEndsFullscreen) {
    struct Case {
        const char* name;
        std::optional<ShellBar> bar;
        bool shown, ends;
    };
    const Case cases[] = {
        {"vireo-find-bar", ShellBar::Find, false, false},
        {"vireo-download", ShellBar::Download, false, false},
        {"download-area", ShellBar::Download, false, false},
        {"vireo-download-question", ShellBar::Question, true, true},
        {"vireo-permission-question", ShellBar::Question, true, true},
        {"vireo-find-status", std::nullopt, false, false},
        {"", std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shell_bar_named(c.name), c.bar) << c.name;
        if (!c.bar) continue;
        EXPECT_EQ(shown_in_fullscreen(*c.bar), c.shown) << c.name;
        EXPECT_EQ(ends_fullscreen(*c.bar), c.ends) << c.name;
    }
}

}  // namespace
}  // namespace vireo
