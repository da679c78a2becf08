// The find bar of a window (find_bar.cpp).
#pragma once

#include "backend.hpp"

namespace vireo::gtk {

// Widget names of the bar and of its status text ("2 of 5", "No matches").
inline constexpr char kFindBarName[] = "vireo-find-bar";
inline constexpr char kFindStatusName[] = "vireo-find-status";

// Shows the window's find bar (made on first use) and focuses its field.
void open_find_bar(Window& window);

}  // namespace vireo::gtk
