#include "lib.hpp"

#include "generated.hpp"
#include "vireo/app.hpp"
#include "vireo/args.hpp"
#include "vireo/fatal.hpp"
#ifdef MORVELA_HAS_OPENER
#include "vireo/opener.hpp"
#endif

namespace morvela {

std::string greet(std::string_view name) {
    std::string reply = "Hello, ";
    reply.append(name).append("! You've been greeted from C++!");
    return reply;
}

bool handle_command(vireo::Invoke& call) {
    if (call.command != "greet") return false;
    // A view into the decoded payload: the name is not copied.
    auto name = vireo::args::string(call.payload, "greet", "name");
    if (!name) std::move(call.reply).reject(name.error());
    else std::move(call.reply).resolve(greet(*name));
    return true;
}

vireo::Context make_context() {
    return vireo::Context(generated::config(), generated::package_info(), generated::permissions(),
                          generated::catalogue(), generated::assets(), generated::default_icon());
}

void run() {
    vireo::Builder builder;
#ifdef MORVELA_HAS_OPENER
    builder.plugin(vireo::opener::build());
#endif
    builder.invoke_handler(handle_command);
    run_shell(std::move(builder), vireo::build_context(make_context));
}

void run_shell(vireo::Builder builder, vireo::Context context) {
    if (auto ran = std::move(builder).run(std::move(context)); !ran)
        vireo::fatal("error while running the application: " + ran.error());
}

}  // namespace morvela
