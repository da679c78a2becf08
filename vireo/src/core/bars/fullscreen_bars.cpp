// What the shell's bars do while the page holds a fullscreen element.
#include "core/bars/fullscreen_bars.hpp"

namespace vireo {

std::optional<ShellBar> shell_bar_named(std::string_view name) {
    if (name == "vireo-find-bar") return ShellBar::Find;
    if (name == "vireo-download" || name == "download-area") return ShellBar::Download;
    if (name == "vireo-permission-question" || name == "vireo-download-question") return ShellBar::Question;
    return std::nullopt;
}

bool shown_in_fullscreen(ShellBar bar) { return bar == ShellBar::Question; }

bool ends_fullscreen(ShellBar bar) { return bar == ShellBar::Question; }

}  // namespace vireo
