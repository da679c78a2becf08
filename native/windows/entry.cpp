// Process entry on Windows: a GUI-subsystem program with a wide-character
// entry point. It does what src/main.cpp does on Linux: runs the
// application, and turns a fatal failure that unwinds out of run() into
// status 101 (its report is already written).
#include <windows.h>

#include "lib.hpp"
#include "vireo/fatal.hpp"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    try {
        morvela::run();
    } catch (const vireo::FatalError&) {
        return vireo::kFatalExitStatus;
    }
    return 0;
}
