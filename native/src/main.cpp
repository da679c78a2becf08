// Process entry: runs the application; a fatal failure that unwinds out of
// run() ends the process with status 101 (its report is already written).
#include "lib.hpp"
#include "vireo/fatal.hpp"

int main() {
    try {
        morvela::run();
    } catch (const vireo::FatalError&) {
        return vireo::kFatalExitStatus;
    } catch (const std::exception& e) {
        // Anything else that unwinds this far is fatal too, never a terminate.
        vireo::report_fatal(e.what());
        return vireo::kFatalExitStatus;
    } catch (...) {
        vireo::report_fatal("unknown failure while running the application");
        return vireo::kFatalExitStatus;
    }
    return 0;
}
