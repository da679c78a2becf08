/*
 * Runs a child process with its three standard streams on pipes, and builds bounded command runs
 * and process lookups on that. Standard output is read on demand by read_line, whereas a thread
 * drains standard error all the time, so the child cannot block on a full pipe there. wait() reaps
 * the child once and keeps its status, on which kill() and the destructor rely.
 */
#include "process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

extern char** environ;

namespace e2e {
namespace {

// The pointers lead into `strings`, which must stay alive and unchanged until the spawn call is
// over. The closing nullptr is the end mark that argv and envp need.
std::vector<char*> c_strings(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

std::vector<std::string> environment_with(const std::map<std::string, std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        auto name = entry.substr(0, entry.find('='));
        // Drops inherited entries that `extra` sets again, so each such name occurs once. With
        // DISPLAY=:0 inherited and DISPLAY=:5 in `extra`, only the latter remains.
        if (!extra.count(name)) env.push_back(entry);
    }
    for (const auto& [name, value] : extra) env.push_back(name + "=" + value);
    return env;
}

}  // namespace

Process::Process(std::vector<std::string> argv, std::map<std::string, std::string> env) {
    int in[2], out[2], err[2];
    // Close-on-exec keeps these descriptors out of other children, which would otherwise hold a
    // pipe open and delay its end of file. The dup2 actions below give the child copies on 0, 1
    // and 2 without that flag.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    auto envs = environment_with(env);
    auto c_argv = c_strings(argv);
    auto c_env = c_strings(envs);
    // Returns the error number itself rather than setting errno.
    int rc = posix_spawnp(&pid_, c_argv[0], &actions, nullptr, c_argv.data(), c_env.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up the child's ends: while it held a write end itself, reading would
    // never reach end of file.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
    in_ = in[1];
    out_ = out[0];
    err_ = err[0];
    // Reads and appends under one lock, so that "the pipe is empty" seen
    // under that lock means every byte written so far is in err_text_.
    err_reader_ = std::thread([this] {
        char buf[4096];
        for (;;) {
            pollfd fd{err_, POLLIN, 0};
            // Waits without the lock, so stderr_text() is not held up while the child is silent.
            if (poll(&fd, 1, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            std::lock_guard lock(err_mutex_);
            ssize_t n = read(err_, buf, sizeof buf);
            if (n <= 0) {
                if (n < 0 && errno == EINTR) continue;
                return;
            }
            err_text_.append(buf, static_cast<size_t>(n));
        }
    });
}

Process::~Process() {
    if (!status_) {
        kill();
        wait(5s);
    }
    if (in_ >= 0) close(in_);
    if (out_ >= 0) close(out_);
    // The reader ends at end of file, once no process holds the write end, and it must be gone
    // before err_ is closed because it still uses that descriptor.
    if (err_reader_.joinable()) err_reader_.join();
    if (err_ >= 0) close(err_);
}

void Process::write_line(const std::string& line) {
    std::string text = line + "\n";
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        // A pipe may take only part of the text, hence the loop. An error other than EINTR drops
        // the rest silently; a caller that expects an answer notices by its timeout.
        ssize_t n = ::write(in_, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
}

std::optional<std::string> Process::read_line(std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    for (;;) {
        // Looked at before the clock, so a zero or negative timeout still returns a line that is
        // already buffered. From "a\nb", "a" is returned and "b" stays.
        if (auto nl = out_buffer_.find('\n'); nl != std::string::npos) {
            std::string line = out_buffer_.substr(0, nl);
            out_buffer_.erase(0, nl + 1);
            return line;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd fd{out_, POLLIN, 0};
        int ready = poll(&fd, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::nullopt;
        char buf[65536];
        ssize_t n = read(out_, buf, sizeof buf);
        if (n <= 0) {
            if (out_buffer_.empty()) return std::nullopt;
            // At end of file an unfinished last line is returned once; the next call finds the
            // buffer empty and gives nullopt.
            return std::exchange(out_buffer_, std::string());
        }
        out_buffer_.append(buf, static_cast<size_t>(n));
    }
}

std::optional<int> Process::wait(std::chrono::milliseconds timeout) {
    // A child can be reaped only once, so later calls answer from the stored status.
    if (status_) return status_;
    bool done = wait_until(
        [&] {
            int status = 0;
            pid_t r = waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                // Uses the shell's convention for signals: a child ended by SIGKILL (9) yields
                // 137.
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return true;
            }
            return false;
        },
        timeout, 20ms);
    if (!done) return std::nullopt;
    // What the process wrote before it ended may still sit in the pipe.
    wait_until(
        [&] {
            std::lock_guard lock(err_mutex_);
            int unread = 0;
            return ioctl(err_, FIONREAD, &unread) != 0 || unread == 0;
        },
        2s, 5ms);
    return status_;
}

void Process::kill() {
    // After reaping, the pid may belong to another process, so no signal is sent then.
    if (!status_ && pid_ > 0) ::kill(pid_, SIGKILL);
}

std::string Process::stderr_text() const {
    std::lock_guard lock(err_mutex_);
    return err_text_;
}

size_t Process::count_stderr(const std::string& needle) const {
    const std::string err = stderr_text();
    size_t n = 0;
    // Moving on by one character counts overlapping matches: "aa" occurs twice in "aaa".
    for (size_t at = err.find(needle); at != std::string::npos; at = err.find(needle, at + 1)) ++n;
    return n;
}

bool Process::wait_stderr(const std::string& needle, std::chrono::milliseconds timeout, size_t count) const {
    return wait_until([&] { return count_stderr(needle) >= count; }, timeout);
}

std::optional<std::string> run_capture(std::vector<std::string> argv, std::chrono::milliseconds timeout) {
    Process p(std::move(argv));
    std::string out;
    auto deadline = Clock::now() + timeout;
    // Ends at end of file or at the deadline, whichever comes first.
    while (auto line = p.read_line(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()))) {
        out += *line + "\n";
    }
    // The extra 100 ms leaves time to collect the exit status when the output ended close to the
    // deadline. On a timeout the destructor of `p` kills the command.
    auto status = p.wait(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()) + 100ms);
    if (!status || *status != 0) return std::nullopt;
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

std::vector<pid_t> web_processes(const std::string& data_home) {
    std::vector<pid_t> pids;
    auto out = run_capture({"pgrep", "-f", "WebKitWebProcess"}, 3s);
    if (!out) return pids;
    std::istringstream lines(*out);
    const std::string wanted = "XDG_DATA_HOME=" + data_home;
    for (pid_t pid; lines >> pid;) {
        std::ifstream environ("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
        for (std::string entry; std::getline(environ, entry, '\0');) {
            // Entries are NUL-separated and compared whole, so a data home of "/tmp/a" does not
            // match "/tmp/ab". A process that has ended meanwhile has no readable entries and is
            // left out.
            if (entry == wanted) pids.push_back(pid);
        }
    }
    return pids;
}

}  // namespace e2e
