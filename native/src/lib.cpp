/*
 * Answers page greetings and starts the shell: run() passes the registrations from app_builder()
 * and the generated context to run_shell().
 */
#include "lib.hpp"

#include "generated.hpp"
#include "vireo/app.hpp"
#include "vireo/args.hpp"
#include "vireo/fatal.hpp"
#include "vireo/opener.hpp"

namespace morvela {

std::string greet(std::string_view name) {
    std::string reply = "Hello, ";
    reply.append(name).append("! You've been greeted from C++!");
    return reply;
}

void greet_command(vireo::Invoke& call) {
    // A view into the decoded payload: the name is not copied.
    auto name = vireo::args::string(call.payload, "greet", "name");
    // Exactly one branch consumes the reply, so a missing or non-string name is answered with the
    // decoder's error text.
    if (!name) std::move(call.reply).reject(name.error());
    else std::move(call.reply).resolve(greet(*name));
}

vireo::Builder app_builder() {
    vireo::Builder builder;
    builder.plugin(vireo::opener::build());
    builder.command("greet", greet_command);
    return builder;
}

// The context function is passed uncalled; build_context receives the function, not a finished
// context.
void run() { run_shell(app_builder(), vireo::build_context(generated::context)); }

void run_shell(vireo::Builder builder, vireo::Context context) {
    if (auto ran = std::move(builder).run(std::move(context)); !ran)
        vireo::fatal("error while running the application: " + ran.error());
}

}  // namespace morvela
