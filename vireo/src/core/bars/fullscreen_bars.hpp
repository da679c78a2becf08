// What the shell's bars around a view do while the page holds a fullscreen
// element (a video, a game): the page gets the whole screen, and a question
// that needs an answer is never hidden behind it.
#pragma once

#include <optional>
#include <string_view>

namespace vireo {

// The bars a backend shows around a view.
enum class ShellBar {
    Find,      // find in page
    Download,  // a download's progress and result
    Question,  // a permission question awaiting an answer
};

// The bar a widget name stands for ("vireo-find-bar", "vireo-download",
// "vireo-permission-question"); nothing for other names.
std::optional<ShellBar> shell_bar_named(std::string_view name);

// Whether `bar` is shown while the page is fullscreen. A hidden bar comes
// back when the page leaves fullscreen.
bool shown_in_fullscreen(ShellBar bar);

// Whether `bar` appearing ends the page's fullscreen first, as browsers do,
// so the person sees what is asked.
bool ends_fullscreen(ShellBar bar);

}  // namespace vireo
