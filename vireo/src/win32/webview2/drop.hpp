// The shell's own drop target on the browser view's windows.
#pragma once

#include <windows.h>

namespace vireo::wv2 {

// Puts a drop target that refuses every drop on each child window of
// `parent` owned by this thread (the view's in-process windows), in place of
// the engine's, and on the children they create later. The engine's
// out-of-process windows are governed by AllowExternalDrop on the
// controller. Needs OLE initialised on this thread.
void refuse_external_drops(HWND parent);

}  // namespace vireo::wv2
