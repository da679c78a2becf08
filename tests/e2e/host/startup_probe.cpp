// Runs the real start-up thread with an injected outcome:
//   startup_probe stack        prints the start-up thread's stack size and name
//   startup_probe fail-context the context builder fails
//   startup_probe fail-thread  the system refuses the thread (an impossible stack)
#include <cstdio>
#include <string_view>

#include "../../../vireo/src/core/os.hpp"
#include "generated.hpp"
#include "lib.hpp"
#include "vireo/app.hpp"
#include "vireo/fatal.hpp"

int main(int argc, char** argv) {
    std::string_view mode = argc > 1 ? argv[1] : "";
    try {
        if (mode == "stack") {
            vireo::Context context = vireo::build_context([] {
                std::printf("stack=%zu name=%s\n", vireo::os::current_thread_stack_size(),
                            vireo::os::current_thread_name().c_str());
                return morvela::make_context();
            });
            std::printf("main=%s\n", vireo::os::current_thread_name().c_str());
        } else if (mode == "fail-context") {
            (void)vireo::build_context([]() -> vireo::Context { vireo::fatal("the context builder failed on purpose"); });
        } else if (mode == "fail-thread") {
            // No system can map a stack this large.
            (void)vireo::build_context([] { return morvela::make_context(); }, size_t{1} << 62);
        }
    } catch (const vireo::FatalError&) {
        return vireo::kFatalExitStatus;
    }
    return 0;
}
