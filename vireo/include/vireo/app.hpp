// The shell's public entry points: the builder that collects extensions and
// the command handler, the start-up thread that builds the context, and the
// running application as set-up hooks see it.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vireo/context.hpp"
#include "vireo/events.hpp"
#include "vireo/invoke.hpp"
#include "vireo/plugin.hpp"
#include "vireo/result.hpp"

namespace vireo {

// Takes an application call it knows (and answers it once), or returns false
// and leaves it untouched.
using InvokeHandler = std::function<bool(Invoke&)>;
// Answers one call of a command registered by name, exactly once.
using CommandHandler = std::function<void(Invoke&)>;

// The running shell. Every method is called on the main thread.
class App {
public:
    virtual ~App() = default;
    // Evaluates `script` as the body of an async function in the view of
    // window `label`; `done` receives the awaited value as JSON text, or the
    // error.
    virtual void evaluate(std::string_view label, std::string script,
                          std::function<void(Result<std::string>)> done) = 0;
    // The event bus that pages and native code share.
    virtual Events& events() = 0;
};

class AppCommands;

class Builder {
public:
    // The shell's defaults: no extension, a command handler that handles nothing.
    Builder();
    Builder(Builder&&) noexcept;
    Builder& operator=(Builder&&) noexcept;
    ~Builder();

    Builder& plugin(std::unique_ptr<Plugin> plugin);
    // Registers the application command `name` (an ungated, non-`plugin:`
    // command): its calls reach `handler`. A name registered again keeps the
    // later handler.
    Builder& command(std::string name, CommandHandler handler);
    // Application calls that name no registered command go to `handler`
    // (replacing the previous one); by default they are refused as unknown.
    Builder& invoke_handler(InvokeHandler handler);
    // Runs when the configured windows exist (the program itself adds none;
    // test hosts use it).
    Builder& setup(std::function<void(App&)> hook);

    // Builds the shell, creates the configured windows and runs the event
    // loop on the calling thread. When the last window closes the process
    // ends with status 0 and this does not return. Fails when the shell
    // cannot be built or started.
    Result<void> run(Context context) &&;

private:
    // The shell assembled from the builder and the context (the backend's
    // run() starts from here). Any failure while it is assembled (an
    // extension's set-up, its scripts) comes back as an error, so it ends the
    // process through run()'s error path rather than unwinding past it.
    Result<std::unique_ptr<struct Shell>> build(Context context) &&;

    std::vector<std::unique_ptr<Plugin>> plugins_;
    std::unique_ptr<AppCommands> commands_;
    std::vector<std::function<void(App&)>> setup_;
};

inline constexpr size_t kStartupStackSize = 8 * 1024 * 1024;
inline constexpr std::string_view kStartupThreadName = "vireo-context";

// Builds the application context on the start-up thread (exactly
// `stack_size` bytes of stack, fixed name) while the calling thread, named
// `main`, waits. A thread that cannot be created, or a context that cannot
// be built, ends the process with status 101 after the fatal report.
Context build_context(std::function<Context()> make, size_t stack_size = kStartupStackSize);

}  // namespace vireo
