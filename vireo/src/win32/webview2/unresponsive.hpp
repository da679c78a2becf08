// The question asked when a page stops responding (unresponsive.cpp).
#pragma once

#include <windows.h>

namespace vireo::wv2 {

// "The page is not responding" over `owner`, with Wait (the default, also
// Escape and the close button) and Reload; true when the person chose Reload.
// Modal: returns once answered, or once `owner` is gone (then false).
bool ask_reload_unresponsive(HWND owner);

}  // namespace vireo::wv2
