/*
 * Points the shell's default handlers at a recording program and reads back what that program
 * wrote. env() passes it the path of a file in a temporary directory, and starts() parses that
 * whole file afresh on each call. opened() and wait_opened() build on starts(), so nothing is
 * cached between calls.
 */
#include "recorder.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace e2e {
namespace {

const std::filesystem::path kFixtures = VIREO_E2E_FIXTURES;

// An empty variable counts as unset, because an empty entry in PATH would mean the current
// directory.
std::string env_or(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

}  // namespace

HandlerRecorder::HandlerRecorder() { std::filesystem::create_directories(dir_.path() / "config"); }

std::map<std::string, std::string> HandlerRecorder::env() const {
    return {
        {"PATH", (kFixtures / "bin").string() + ":" + env_or("PATH", "/usr/bin:/bin")},
        {"XDG_DATA_DIRS",
         (kFixtures / "share").string() + ":" + env_or("XDG_DATA_DIRS", "/usr/local/share:/usr/share")},
        // mimeapps.list with the recorder as default; an empty config home
        // keeps the user's own choices out.
        {"XDG_CONFIG_DIRS", (kFixtures / "config").string()},
        {"XDG_CONFIG_HOME", (dir_.path() / "config").string()},
        {"VIREO_E2E_RECORD", (dir_.path() / "starts").string()},
    };
}

std::vector<std::vector<std::string>> HandlerRecorder::starts() const {
    // Before the first start the file does not exist; the stream then reads as empty and the
    // result is an empty list, not an error.
    std::ifstream in(dir_.path() / "starts", std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Fields end in NUL: the argument count, then that many arguments. A
    // record still being written is left for the next read.
    std::vector<std::string> fields;
    // Text after the last NUL is an unfinished field and is not collected.
    for (size_t at = 0, end; (end = data.find('\0', at)) != std::string::npos; at = end + 1)
        fields.push_back(data.substr(at, end - at));
    std::vector<std::vector<std::string>> starts;
    for (size_t i = 0; i < fields.size();) {
        size_t count = std::stoul(fields[i]);
        // With fields "2", "a" the record needs 3 fields but only 2 are there, so parsing stops.
        if (i + 1 + count > fields.size()) break;
        starts.emplace_back(fields.begin() + static_cast<long>(i + 1),
                            fields.begin() + static_cast<long>(i + 1 + count));
        i += 1 + count;
    }
    return starts;
}

std::vector<std::string> HandlerRecorder::opened() const {
    std::vector<std::string> targets;
    // A start without arguments still adds an empty string, which keeps indexes in step with
    // starts().
    for (const auto& args : starts()) targets.push_back(args.empty() ? std::string() : args.front());
    return targets;
}

bool HandlerRecorder::wait_opened(size_t count, std::chrono::milliseconds timeout) const {
    return wait_until([&] { return starts().size() >= count; }, timeout);
}

}  // namespace e2e
