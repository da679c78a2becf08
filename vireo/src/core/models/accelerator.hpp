// Keyboard accelerators of menu items: "CmdOrCtrl+Shift+K" read into
// modifiers and one key with a canonical name.
#pragma once

#include <string>
#include <string_view>

#include "vireo/result.hpp"

namespace vireo {

struct Accelerator {
    bool ctrl = false, shift = false, alt = false, super = false;
    // An upper-case letter, a digit, one punctuation character, or a named
    // key: F1..F24, Enter, Escape, Space, Tab, Backspace, Delete, Insert,
    // Home, End, PageUp, PageDown, Up, Down, Left, Right, Plus.
    std::string key;
    friend bool operator==(const Accelerator&, const Accelerator&) = default;
};

// Modifiers (any case): CmdOrCtrl, CommandOrControl, Ctrl, Control (Ctrl);
// Cmd, Command, Super, Meta (Super); Alt, Option (Alt); Shift. The key comes
// last; "Ctrl++" means Ctrl and the plus key.
Result<Accelerator> parse_accelerator(std::string_view text);

// The canonical text: "Ctrl+Shift+K".
std::string accelerator_text(const Accelerator& accelerator);

}  // namespace vireo
