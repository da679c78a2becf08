#include "vireo/fatal.hpp"

#include <cstdio>
#include <string>

#include "core/host/os.hpp"

namespace vireo {

void report_fatal(std::string_view message, SourceLocation where) {
    // One write, so reports from two threads never interleave line by line.
    std::string report;
    report.append("fatal error in thread '").append(os::current_thread_name());
    report.append("' (id ").append(std::to_string(os::current_thread_id())).append(")\n");
    report.append("at ").append(where.file_name());
    report.append(":").append(std::to_string(where.line()));
    report.append(":").append(std::to_string(where.column())).append("\n");
    report.append(message);
    report.append("\nhint: run with VIREO_BACKTRACE=1 in the environment to print the call stack\n");
    std::fwrite(report.data(), 1, report.size(), stderr);
    std::fflush(stderr);
    os::maybe_print_backtrace();
}

void fatal(std::string_view message, SourceLocation where) {
    report_fatal(message, where);
    throw FatalError(std::string(message));
}

}  // namespace vireo
