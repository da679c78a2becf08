// Runs the real start-up thread with an injected outcome:
//   startup_probe stack        prints the start-up thread's stack size and name
//   startup_probe fail-context the context builder fails
//   startup_probe fail-thread  the system refuses the thread (an impossible stack)
//   startup_probe throw-context the context builder throws something that is no exception
//   startup_probe throw-setup   an extension's set-up throws while the shell is built
//   startup_probe throw-scripts an extension's scripts throw something that is no exception
#include <cstdio>
#include <stdexcept>
#include <string_view>

#include "../../../vireo/src/core/host/os.hpp"
#include "generated.hpp"
#include "lib.hpp"
#include "vireo/app.hpp"
#include "vireo/fatal.hpp"

namespace {

// An extension that fails while the shell assembles itself.
class FailingExtension final : public vireo::Plugin {
public:
    explicit FailingExtension(bool in_setup) : in_setup_(in_setup) {}
    std::string_view name() const override { return "failing"; }
    void setup(const vireo::Context&) override {
        if (in_setup_) throw std::runtime_error("the extension's set-up failed on purpose");
    }
    std::vector<vireo::Script> scripts() const override {
        if (!in_setup_) throw 7;
        return {};
    }
    bool handle(std::string_view, vireo::Invoke&, const vireo::CommandEnv&) override { return false; }

private:
    bool in_setup_;
};

}  // namespace

int main(int argc, char** argv) {
    std::string_view mode = argc > 1 ? argv[1] : "";
    try {
        if (mode == "stack") {
            vireo::Context context = vireo::build_context([] {
                std::printf("stack=%zu name=%s\n", vireo::os::current_thread_stack_size(),
                            vireo::os::current_thread_name().c_str());
                return morvela::generated::context();
            });
            std::printf("main=%s\n", vireo::os::current_thread_name().c_str());
        } else if (mode == "fail-context") {
            (void)vireo::build_context(
                []() -> vireo::Context { vireo::fatal("the context builder failed on purpose"); });
        } else if (mode == "fail-thread") {
            // No system can map a stack this large.
            (void)vireo::build_context([] { return morvela::generated::context(); }, size_t{1} << 62);
        } else if (mode == "throw-context") {
            (void)vireo::build_context([]() -> vireo::Context { throw 42; });
        } else if (mode == "throw-setup" || mode == "throw-scripts") {
            vireo::Builder builder;
            builder.plugin(std::make_unique<FailingExtension>(mode == "throw-setup"));
            morvela::run_shell(std::move(builder), vireo::build_context(morvela::generated::context));
        }
    } catch (const vireo::FatalError&) {
        return vireo::kFatalExitStatus;
    }
    return 0;
}
