// Real input through the X server (xdotool), aimed at elements of a page.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host.hpp"

namespace e2e {

struct Point {
    int x = 0;
    int y = 0;
};

// The centre of the element that the JS expression `element` names, in the
// view's window coordinates (device pixels), after scrolling it into view.
std::optional<Point> centre_of(Host& host, const std::string& element, const std::string& window = "main");

// Moves the pointer onto `at` in X window `xid` and clicks `button` there.
bool click(const std::string& xid, Point at, int button = 1);

// Presses each key (xdotool names: "ctrl+f", "Return", "shift+Return") on
// the window that has the keyboard focus, in order.
bool press(const std::vector<std::string>& keys);
// Types `text` on the window that has the keyboard focus.
bool type_text(const std::string& text);
// Gives X window `xid` the keyboard focus and waits until it has it.
bool activate(const std::string& xid);

// Waits until a window of process `pid` other than X window `main` (a
// dialog the shell opened) is visible and active, so that it has the
// keyboard focus and keys pressed next reach it; its X id, or nullopt when
// none is in time, `seen` then saying which window was active.
std::optional<std::string> wait_dialog_focused(pid_t pid, const std::string& main, std::string& seen,
                                               std::chrono::milliseconds timeout = 10s);

// Both: clicks the centre of `element`; false when it has no box or xdotool fails.
bool click_element(Host& host, const std::string& xid, const std::string& element, const std::string& window = "main");

}  // namespace e2e
