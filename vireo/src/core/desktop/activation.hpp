// The launcher's activation token: which one a start was given, and which
// texts may travel with the one-instance hand-over to the running process,
// which presents its window with it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace vireo {

// Longest token carried: the hand-over reads at most this much. Launchers'
// tokens are a few dozen bytes (a hex string on Wayland, a startup id with a
// host name and a time on X11).
inline constexpr std::size_t kMaxActivationToken = 1024;

// Whether `token` can be handed over and given to the windowing system:
// non-empty, at most kMaxActivationToken bytes, well-formed UTF-8 (D-Bus
// strings must be) without control characters.
bool usable_activation_token(std::string_view token);

// The token this start was launched with, read through `getenv`:
// XDG_ACTIVATION_TOKEN (xdg-activation, Wayland) before DESKTOP_STARTUP_ID
// (startup notification, X11), each only when usable; empty: none.
// Read before the toolkit opens the display, which consumes both.
// https://wayland.app/protocols/xdg-activation-v1 and freedesktop.org startup
// notification (DESKTOP_STARTUP_ID).
std::string launch_activation_token(const std::function<const char*(const char*)>& getenv);

}  // namespace vireo
