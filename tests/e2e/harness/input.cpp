/*
 * Turns elements of a page into pointer and key events by running xdotool. A position is computed
 * by a script inside the page, and the click is then sent to the X window at that position. Keys
 * go to whichever window has the focus, so a test first calls activate() or wait_dialog_focused().
 * The results say whether xdotool succeeded, not whether the page reacted.
 */
#include "input.hpp"

#include <cmath>
#include <sstream>

namespace e2e {

std::optional<Point> centre_of(Host& host, const std::string& element, const std::string& window) {
    EvalResult r = host.try_eval("const e = " + element + R"(;
        if (!e) return null;
        e.scrollIntoView({block: 'center', inline: 'center'});
        const box = e.getBoundingClientRect();
        if (box.width === 0 || box.height === 0) return null;
        return [(box.left + box.width / 2) * devicePixelRatio, (box.top + box.height / 2) * devicePixelRatio];)",
                                 window);
    // The script returns null for a missing element or an empty box, and that is not an array.
    if (!r.ok || !r.value.is_array()) return std::nullopt;
    // CSS pixels times devicePixelRatio, rounded: left 10, width 25 and ratio 1 give 22.5, so x is
    // 23.
    return Point{static_cast<int>(std::lround(r.value[0].get<double>())),
                 static_cast<int>(std::lround(r.value[1].get<double>()))};
}

bool click(const std::string& xid, Point at, int button) {
    // No --sync: it waits forever when the pointer is already there. The X
    // server handles the motion before the press either way.
    return run_capture({"xdotool", "mousemove", "--window", xid, std::to_string(at.x), std::to_string(at.y), "click",
                        std::to_string(button)})
        .has_value();
}

bool press(const std::vector<std::string>& keys) {
    // Each entry is one argument, so a chord such as "ctrl+f" stays together, and a single xdotool
    // run keeps the order.
    std::vector<std::string> argv{"xdotool", "key"};
    argv.insert(argv.end(), keys.begin(), keys.end());
    return run_capture(argv).has_value();
}

bool type_text(const std::string& text) { return run_capture({"xdotool", "type", "--delay", "20", text}).has_value(); }

bool activate(const std::string& xid) { return run_capture({"xdotool", "windowactivate", "--sync", xid}).has_value(); }

std::optional<std::string> wait_dialog_focused(pid_t pid, const std::string& main, std::string& seen,
                                               std::chrono::milliseconds timeout) {
    std::optional<std::string> dialog;
    wait_until(
        [&] {
            const std::string active = run_capture({"xdotool", "getactivewindow"}, 3s).value_or("");
            // Rewritten on every poll, so after a timeout it describes the last one. `main` is
            // compared as text and must be written as xdotool prints ids, the way find_window()
            // returns them.
            seen = active.empty() ? "no active window" : "window " + active + (active == main ? " (the main one)" : "");
            if (active.empty() || active == main) return false;
            std::istringstream ids(
                run_capture({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)}, 3s).value_or(""));
            // Being active is not enough: the window must also be among the visible ones of `pid`,
            // or keys would go to another program.
            for (std::string id; std::getline(ids, id);)
                if (id == active) dialog = active;
            if (!dialog) seen += ", not a visible window of the shell";
            return dialog.has_value();
        },
        timeout);
    return dialog;
}

bool click_element(Host& host, const std::string& xid, const std::string& element, const std::string& window) {
    auto at = centre_of(host, element, window);
    // The point is measured in the view and applied to the X window, so `xid` must be the window
    // that shows `window`.
    return at && click(xid, *at);
}

}  // namespace e2e
