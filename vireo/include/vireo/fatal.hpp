// Fatal failures: a report on the standard error stream naming the thread,
// the source location and the message, then an unwind (FatalError) that the
// process entry turns into exit status 101.
#pragma once

#include <exception>
#include <source_location>
#include <string>
#include <string_view>

namespace vireo {

inline constexpr int kFatalExitStatus = 101;

#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
// clang before 15 lacks the builtin libstdc++'s std::source_location needs
// (the fuzz build uses clang 14); the older builtins give the same facts.
struct SourceLocation {
    static constexpr SourceLocation current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                                            unsigned column = __builtin_COLUMN()) noexcept {
        return SourceLocation{file, line, column};
    }
    constexpr const char* file_name() const noexcept { return file_; }
    constexpr unsigned line() const noexcept { return line_; }
    constexpr unsigned column() const noexcept { return column_; }

    const char* file_ = "";
    unsigned line_ = 0;
    unsigned column_ = 0;
};
#endif

// Thrown by fatal() after the report has been written. It carries nothing
// the catcher must release beyond its message.
class FatalError : public std::exception {
public:
    explicit FatalError(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// Writes the fatal report for `message` to stderr, without unwinding.
void report_fatal(std::string_view message, SourceLocation where = SourceLocation::current());

// Writes the report, then throws FatalError.
[[noreturn]] void fatal(std::string_view message, SourceLocation where = SourceLocation::current());

}  // namespace vireo
