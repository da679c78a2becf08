/*
 * Maps a menu accelerator to a Win32 table entry: virtual_key turns the key's name into a
 * virtual-key code, native_accelerator adds the modifier flags and command, and a failure in
 * either gives nothing.
 */
#include "menu_keys.hpp"

#include <map>
#include <string>

namespace vireo::win32 {
namespace {

std::optional<WORD> virtual_key(const std::string& key) {
    if (key.size() == 1) {
        const char c = key[0];
        // Virtual-key codes for these equal their ASCII values, so the layout is not asked.
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return static_cast<WORD>(c);
        // Punctuation: the key that types it on the current layout.
        const SHORT scan = VkKeyScanW(static_cast<wchar_t>(static_cast<unsigned char>(c)));
        if (scan == -1) return std::nullopt;
        // The high byte holds the shift state; dropping it leaves modifiers to the accelerator's
        // own flags.
        return static_cast<WORD>(scan & 0xFF);
    }
    // "F5" gives VK_F1 + 5 - 1, which is VK_F5.
    if (key.size() <= 3 && key[0] == 'F' && key[1] >= '1' && key[1] <= '9')
        return static_cast<WORD>(VK_F1 + std::stoi(key.substr(1)) - 1);
    static const std::map<std::string, WORD, std::less<>> named = {
        {"Enter", VK_RETURN},   {"Escape", VK_ESCAPE}, {"Space", VK_SPACE},   {"Tab", VK_TAB},
        {"Backspace", VK_BACK}, {"Delete", VK_DELETE}, {"Insert", VK_INSERT}, {"Home", VK_HOME},
        {"End", VK_END},        {"PageUp", VK_PRIOR},  {"PageDown", VK_NEXT}, {"Up", VK_UP},
        {"Down", VK_DOWN},      {"Left", VK_LEFT},     {"Right", VK_RIGHT},   {"Plus", VK_OEM_PLUS},
    };
    if (auto it = named.find(key); it != named.end()) return it->second;
    return std::nullopt;
}

}  // namespace

std::optional<ACCEL> native_accelerator(const Accelerator& a, WORD command) {
    // Refused, since dropping the modifier would bind the bare key.
    if (a.super) return std::nullopt;
    auto key = virtual_key(a.key);
    if (!key) return std::nullopt;
    ACCEL accel{};
    accel.fVirt = static_cast<BYTE>(FVIRTKEY | (a.ctrl ? FCONTROL : 0) | (a.shift ? FSHIFT : 0) | (a.alt ? FALT : 0));
    accel.key = *key;
    accel.cmd = command;
    return accel;
}

}  // namespace vireo::win32
