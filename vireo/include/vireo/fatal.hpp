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
void report_fatal(std::string_view message,
                  std::source_location where = std::source_location::current());

// Writes the report, then throws FatalError.
[[noreturn]] void fatal(std::string_view message,
                        std::source_location where = std::source_location::current());

}  // namespace vireo
