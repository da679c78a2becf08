// Menu accelerators as Win32 accelerator-table entries.
#pragma once

#include <windows.h>

#include <optional>

#include "core/models/accelerator.hpp"

namespace vireo::win32 {

// The table entry that sends command `command` for `accelerator`; nothing
// when Win32 cannot express it (the Super modifier, a character with no key
// on the current layout).
std::optional<ACCEL> native_accelerator(const Accelerator& accelerator, WORD command);

}  // namespace vireo::win32
