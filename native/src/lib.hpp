// morvela's start-up sequence and its commands.
#pragma once

#include <string>
#include <string_view>

#include "vireo/app.hpp"
#include "vireo/context.hpp"
#include "vireo/invoke.hpp"

namespace morvela {

// Builds the application context on the start-up thread, hands it to the
// shell and runs the shell's event loop. Does not return on a normal close.
void run();

// Hands `builder` and `context` to the shell and runs it; a shell that
// cannot be built or started is a fatal failure. Does not return on a
// normal close.
void run_shell(vireo::Builder builder, vireo::Context context);

// The shell as morvela uses it: the link-opening command group and the
// application's commands (`greet`).
vireo::Builder app_builder();

// `greet`: answers with the greeting for its `name` argument.
void greet_command(vireo::Invoke& call);

// The greeting for `name`.
std::string greet(std::string_view name);

}  // namespace morvela
