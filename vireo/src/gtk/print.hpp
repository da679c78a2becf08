// The print dialog of a window (print.cpp).
#pragma once

#include "backend.hpp"

namespace vireo::gtk {

// The person's Ctrl+P: the system print dialog for the page.
void print_page(Window& window);

// The page's window.print(): the same dialog, unless the window is closing
// or the page reopens it right after the person closed the last one
// (core/browser/dialog_throttle.hpp); then print() returns at once.
void handle_page_print(Window& window);

}  // namespace vireo::gtk
