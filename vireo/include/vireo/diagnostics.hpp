// The shell's debug and error diagnostics. They go to the installed sink;
// with none installed (the default) they are produced and shown nowhere.
#pragma once

#include <functional>
#include <string_view>

namespace vireo::diag {

enum class Level { Debug, Error };
using Sink = std::function<void(Level, std::string_view)>;

// Installs (or, with an empty function, removes) the process-wide sink.
void set_sink(Sink sink);
void emit(Level level, std::string_view message);
inline void debug(std::string_view message) { emit(Level::Debug, message); }
inline void error(std::string_view message) { emit(Level::Error, message); }

}  // namespace vireo::diag
