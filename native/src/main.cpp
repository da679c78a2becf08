// Process entry: runs the application; a fatal failure that unwinds out of
// run() ends the process with status 101 (its report is already written).
#include "lib.hpp"
#include "vireo/fatal.hpp"

int main() {
    try {
        morvela::run();
    } catch (const vireo::FatalError&) {
        return vireo::kFatalExitStatus;
    }
    return 0;
}
