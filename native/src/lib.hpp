// morvela's start-up sequence and its command table.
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

// The command table: handles `greet`, leaves every other call untouched.
bool handle_command(vireo::Invoke& call);

// The greeting for `name`.
std::string greet(std::string_view name);

// Assembles the application context from the build-time data.
vireo::Context make_context();

}  // namespace morvela
