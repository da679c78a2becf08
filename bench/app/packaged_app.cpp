// morvela with its main window on the packaged front-end (vireo://localhost/)
// instead of the web application, for timing start-up of the packaged page.
// Everything else is the product's: extensions, command table, context. The
// script in VIREO_BENCH_SCRIPT, if set, is added at document start so the
// benchmark runner learns when the page's load event fires. VIREO_BENCH_URL,
// if set, is the main window's address instead (a page the runner serves on
// loopback, which the shell treats as a remote page).
#include <cstdlib>
#include <memory>

#include "generated.hpp"
#include "lib.hpp"
#include "vireo/app.hpp"
#include "vireo/fatal.hpp"
#include "vireo/opener.hpp"

namespace {

class BenchScript final : public vireo::Plugin {
public:
    explicit BenchScript(std::string source) : source_(std::move(source)) {}
    std::string_view name() const override { return "bench-script"; }
    std::vector<vireo::Script> scripts() const override { return {vireo::Script{source_, true, false}}; }
    bool handle(std::string_view, vireo::Invoke&, const vireo::CommandEnv&) override { return false; }

private:
    std::string source_;
};

vireo::Context packaged_context() {
    vireo::Config config = morvela::generated::config();
    for (vireo::WindowConfig& window : config.app.windows)
        if (window.label == "main") {
            const char* url = std::getenv("VIREO_BENCH_URL");
            window.url = vireo::WindowUrl::classify(url != nullptr ? url : "index.html");
        }
    return vireo::Context(std::move(config), morvela::generated::package_info(), morvela::generated::permissions(),
                          morvela::generated::assets(), morvela::generated::default_icon());
}

}  // namespace

int main() {
    try {
        vireo::Builder builder = morvela::app_builder();
        if (const char* script = std::getenv("VIREO_BENCH_SCRIPT"))
            builder.plugin(std::make_unique<BenchScript>(script));
        vireo::Context context = vireo::build_context(packaged_context);
        if (auto ran = std::move(builder).run(std::move(context)); !ran)
            vireo::fatal("error while running the application: " + ran.error());
    } catch (const vireo::FatalError&) {
        return vireo::kFatalExitStatus;
    }
    return 0;
}
