// morvela's start-up sequence and its command table.
#pragma once

#include <string>
#include <string_view>

#include "vireo/context.hpp"
#include "vireo/invoke.hpp"

namespace morvela {

// Builds the application context on the start-up thread, hands it to the
// shell and runs the shell's event loop. Does not return on a normal close.
void run();

// The command table: handles `greet`, leaves every other call untouched.
bool handle_command(vireo::Invoke& call);

// The greeting for `name`.
std::string greet(std::string_view name);

// Assembles the application context from the build-time data.
vireo::Context make_context();

}  // namespace morvela
