// The system's default handlers, replaced by a recording program for the
// shell under test: a test-only XDG configuration makes the recorder
// (fixtures/bin/xdg-open, also first on PATH) the default for http, https,
// mailto, tel and folders; each start appends its arguments to a file.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "host.hpp"

namespace e2e {

class HandlerRecorder {
public:
    HandlerRecorder();

    // The environment that points the shell's default handlers at the recorder.
    std::map<std::string, std::string> env() const;
    // The argument lists of every start so far, in the order they were written.
    std::vector<std::vector<std::string>> starts() const;
    // The first argument of every start: what was opened.
    std::vector<std::string> opened() const;
    // Waits until at least `count` starts are recorded.
    bool wait_opened(size_t count, std::chrono::milliseconds timeout = 10s) const;

private:
    TempDir dir_;
};

}  // namespace e2e
