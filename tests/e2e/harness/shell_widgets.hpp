// The shell's own widgets around a view (download bars, permission
// questions), read through test_host's "widgets" request, and real clicks
// on their buttons.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host.hpp"

namespace e2e {

struct ShellButton {
    std::string label;
    int x = 0;  // centre, in the window's coordinates
    int y = 0;
    bool sensitive = true;  // takes clicks and keys
};

struct ShellWidget {
    std::string name;  // "vireo-download", "vireo-permission-question", ...
    std::string window;
    std::vector<std::string> texts;
    std::vector<ShellButton> buttons;
    bool laid_out = false;  // it and its buttons have their places: the points can be clicked

    std::string describe() const;  // for failure messages
    const ShellButton* button(const std::string& label) const;
};

std::vector<ShellWidget> shell_widgets(Host& host);

// Waits until a widget called `name` shows a text containing `text` and is
// laid out; nullopt (and `seen` says what there was) when none does in time.
std::optional<ShellWidget> wait_widget(Host& host, const std::string& name, const std::string& text, std::string& seen,
                                       std::chrono::milliseconds timeout = 10s);

// Waits until a widget called `name` showing `text` has every button taking
// clicks (a new question's Allow and Deny wait a moment before they answer).
std::optional<ShellWidget> wait_answerable(Host& host, const std::string& name, const std::string& text,
                                           std::string& seen, std::chrono::milliseconds timeout = 10s);

// Clicks the button labelled `label` of `widget` in X window `xid`.
bool click_button(const std::string& xid, const ShellWidget& widget, const std::string& label);

}  // namespace e2e
