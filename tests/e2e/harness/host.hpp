// The shell under test (test_host) with its control channel, a private data
// folder and bounded waits.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <string>

#include "process.hpp"

namespace e2e {

using nlohmann::json;

// A fresh folder, removed with everything in it at the end of its scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const noexcept { return path_; }
    std::string str() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

struct EvalResult {
    bool ok = false;
    json value;         // when ok
    std::string error;  // otherwise
};

class Host {
public:
    // Starts test_host with `windows` (a JSON array of window descriptions),
    // XDG_DATA_HOME set to `data_home`, and `env` on top; waits until the
    // windows exist.
    Host(const json& windows, const std::string& data_home, std::map<std::string, std::string> env = {});
    // Fails the test when the shell printed a GLib or GTK warning (below).
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Sends one control request (`fields` plus a fresh id) and returns its
    // answer's value, or the error.
    EvalResult request(json fields, std::chrono::milliseconds timeout = 15s);
    // Evaluates `script` as the body of an async function in the view of
    // `window` and returns what it resolved with, or the error.
    EvalResult try_eval(const std::string& script, const std::string& window = "main",
                        std::chrono::milliseconds timeout = 15s);
    // Same, failing the test (with what was seen) unless the script succeeds.
    json eval(const std::string& script, const std::string& window = "main", std::chrono::milliseconds timeout = 15s);
    // Polls `condition` (a JS expression) until it is true.
    bool wait_for(const std::string& condition, std::chrono::milliseconds timeout = 15s,
                  const std::string& window = "main");
    // Waits until the view has loaded `url` completely.
    bool wait_loaded(const std::string& url, std::chrono::milliseconds timeout = 20s,
                     const std::string& window = "main");

    Process& process() noexcept { return process_; }

private:
    Process process_;
    int next_id_ = 1;
};

// The criticals, and the GLib, GDK and GTK warnings, that GLib's log printed
// for the process `shell` itself ("(prgname:pid): Gtk-WARNING **: ..."), one
// a line; the engine's own processes, which share its stderr, log under
// their own pids.
std::string toolkit_warnings(const Process& shell);
// Fails the test, quoting them, when `shell` printed any: the shell keeps
// stderr clean in normal use.
void expect_clean_stderr(const Process& shell);

// The X window id of the (first) window titled exactly `title`, waiting for it.
std::optional<std::string> find_window(const std::string& title, std::chrono::milliseconds timeout = 15s);
// How many visible X windows the process `pid` shows.
size_t visible_windows(pid_t pid);
// Saves a screenshot of the whole screen to `path` (ImageMagick import).
bool screenshot(const std::string& path);
// Where the tests keep artefacts (screenshots): the build's test-output folder.
std::filesystem::path artefact_dir();

}  // namespace e2e
