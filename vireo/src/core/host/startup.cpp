#include <cstdio>
#include <cstdlib>
#include <optional>

#include "core/host/os.hpp"
#include "vireo/app.hpp"
#include "vireo/fatal.hpp"

namespace vireo {

Context build_context(std::function<Context()> make, size_t stack_size) {
    // The main thread's name appears in reports only: renaming the process's
    // first thread on Linux would rename the process itself.
    os::set_current_thread_name("main", /*system=*/false);

    std::optional<Context> context;
    auto started = os::run_on_new_thread(stack_size, kStartupThreadName, [&] {
        try {
            context.emplace(make());
        } catch (const FatalError&) {
            // Already reported on this thread.
        } catch (const std::exception& e) {
            report_fatal(e.what());
        } catch (...) {
            // Nothing may leave the thread's function: that would terminate.
            report_fatal("building the application context threw something that is not an exception");
        }
    });
    // A failure on the main thread unwinds to the process entry.
    if (!started) fatal("unable to create thread with 8MiB stack: " + started.error());
    if (!context) {
        std::fputs("failed to create the generated application context\n", stderr);
        std::fflush(stderr);
        std::_Exit(kFatalExitStatus);
    }
    return std::move(*context);
}

}  // namespace vireo
