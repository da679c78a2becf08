/*
 * Builds one text from the thread, the source position and the message, and writes it to stderr.
 * `fatal` reports first and throws FatalError afterwards, so the report is out whether or not the
 * exception is caught.
 */
#include "vireo/fatal.hpp"

#include <cstdio>
#include <string>

#include "os.hpp"

namespace vireo {

void report_fatal(std::string_view message, std::source_location where) {
    // One write, so reports from two threads never interleave line by line.
    std::string report = "fatal error in thread '" + os::current_thread_name() + "' (id " +
                         std::to_string(os::current_thread_id()) + ")\n";
    report += "at ";
    report += where.file_name();
    report += ":" + std::to_string(where.line()) + ":" + std::to_string(where.column()) + "\n";
    report.append(message);
    report += "\nhint: run with VIREO_BACKTRACE=1 in the environment to print the call stack\n";
    std::fwrite(report.data(), 1, report.size(), stderr);
    // Flushed before the backtrace, so the report comes first whatever buffering stderr has.
    std::fflush(stderr);
    os::maybe_print_backtrace();
}

void fatal(std::string_view message, std::source_location where) {
    report_fatal(message, where);
    throw FatalError(std::string(message));
}

}  // namespace vireo
