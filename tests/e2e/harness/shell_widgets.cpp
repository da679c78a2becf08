/*
 * Turns the test host's answer to a "widgets" request into ShellWidget values, waits for a wanted
 * one and clicks its buttons. Each answer is a snapshot: the waits ask again on every poll, and
 * click_button aims at the coordinates stored in the widget it is given, so a widget that has
 * moved since must be fetched again.
 */
#include "shell_widgets.hpp"

#include <algorithm>

#include "input.hpp"

namespace e2e {

// A download bar might read: vireo-download in 'Main': texts ['a.zip' ] buttons ['Cancel' ].
std::string ShellWidget::describe() const {
    std::string text = name + " in '" + window + "': texts [";
    for (const std::string& t : texts) text += "'" + t + "' ";
    text += "] buttons [";
    for (const ShellButton& b : buttons) text += "'" + b.label + (b.sensitive ? "' " : "' (not answering) ");
    return text + "]" + (laid_out ? "" : " (not laid out yet)");
}

// The label must match exactly and the first match wins. The pointer leads into this widget's
// buttons, so it is valid only while they live unchanged.
const ShellButton* ShellWidget::button(const std::string& label) const {
    for (const ShellButton& b : buttons)
        if (b.label == label) return &b;
    return nullptr;
}

std::vector<ShellWidget> shell_widgets(Host& host) {
    std::vector<ShellWidget> widgets;
    EvalResult r = host.request(json{{"op", "widgets"}}, 5s);
    // A failed request looks the same as having no widgets, so the waits simply try again.
    if (!r.ok || !r.value.is_array()) return widgets;
    for (const json& w : r.value) {
        ShellWidget widget{w.value("name", ""),
                           w.value("window", ""),
                           w.value("texts", std::vector<std::string>{}),
                           {},
                           w.value("laid_out", false)};
        for (const json& b : w.value("buttons", json::array()))
            widget.buttons.push_back(
                {b.value("label", ""), b.value("x", 0), b.value("y", 0), b.value("sensitive", true)});
        widgets.push_back(std::move(widget));
    }
    return widgets;
}

std::optional<ShellWidget> wait_widget(Host& host, const std::string& name, const std::string& text, std::string& seen,
                                       std::chrono::milliseconds timeout) {
    std::optional<ShellWidget> found;
    wait_until(
        [&] {
            // Cleared on each poll, so on a timeout it describes the last state and not the whole
            // wait.
            seen.clear();
            for (const ShellWidget& widget : shell_widgets(host)) {
                seen += widget.describe() + "; ";
                // Without its layout, a widget's button coordinates would miss.
                if (widget.name != name || !widget.laid_out) continue;
                for (const std::string& t : widget.texts)
                    if (t.find(text) != std::string::npos) found = widget;
            }
            return found.has_value();
        },
        timeout, 50ms);
    if (seen.empty()) seen = "no shell widgets";
    return found;
}

std::optional<ShellWidget> wait_answerable(Host& host, const std::string& name, const std::string& text,
                                           std::string& seen, std::chrono::milliseconds timeout) {
    std::optional<ShellWidget> found;
    wait_until(
        [&] {
            // The short inner wait refreshes the widget each round, since sensitivity is fixed in
            // a snapshot. It can run past the outer deadline by up to about a second, or longer if
            // a request is slow.
            auto widget = wait_widget(host, name, text, seen, 1s);
            // A widget without buttons passes at once, as all_of holds for an empty list.
            if (widget && std::all_of(widget->buttons.begin(), widget->buttons.end(),
                                      [](const ShellButton& b) { return b.sensitive; }))
                found = widget;
            return found.has_value();
        },
        timeout, 50ms);
    return found;
}

bool click_button(const std::string& xid, const ShellWidget& widget, const std::string& label) {
    const ShellButton* b = widget.button(label);
    // An unknown label gives false without any click being sent.
    return b != nullptr && click(xid, Point{b->x, b->y});
}

}  // namespace e2e
