// A child process with pipes on stdin, stdout and stderr, for driving the
// shell under test. Every wait is bounded.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace e2e {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class Process {
public:
    // Starts `argv` with the current environment plus `env`.
    Process(std::vector<std::string> argv, std::map<std::string, std::string> env = {});
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const noexcept { return pid_; }
    void write_line(const std::string& line);
    // The next stdout line, or nothing when `timeout` passes or stdout closes.
    std::optional<std::string> read_line(std::chrono::milliseconds timeout);
    // The exit status (or 128 + signal), or nothing when `timeout` passes.
    std::optional<int> wait(std::chrono::milliseconds timeout);
    void kill();
    // Everything written to stderr so far.
    std::string stderr_text() const;
    // How many times stderr holds `needle` so far.
    size_t count_stderr(const std::string& needle) const;
    // Waits until stderr holds `needle` at least `count` times. The reader
    // thread drains the pipe on its own schedule, so a test that expects
    // several lines waits for all of them, not just the first.
    bool wait_stderr(const std::string& needle, std::chrono::milliseconds timeout, size_t count = 1) const;

private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1, err_ = -1;
    std::string out_buffer_;
    mutable std::mutex err_mutex_;
    std::string err_text_;
    std::thread err_reader_;
    std::optional<int> status_;
};

// Runs a command to its end and returns its stdout (trimmed), or nothing if
// it fails or takes longer than `timeout`.
std::optional<std::string> run_capture(std::vector<std::string> argv, std::chrono::milliseconds timeout = 10s);

// The web processes of the shell started with `data_home`: the engine starts
// them detached (not as children), but they inherit the environment.
std::vector<pid_t> web_processes(const std::string& data_home);

// Polls `condition` until it holds or `timeout` passes.
template <class F>
bool wait_until(F&& condition, std::chrono::milliseconds timeout, std::chrono::milliseconds step = 50ms) {
    auto deadline = Clock::now() + timeout;
    while (true) {
        if (condition()) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(step);
    }
}

}  // namespace e2e
