// The X display the tests run on: the one in DISPLAY, or a private Xvfb with
// openbox (maximizing needs a window manager) started for this test binary;
// the shell is held to GDK's X11 backend.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace e2e {

class Process;

class DisplayEnvironment : public ::testing::Environment {
public:
    DisplayEnvironment();
    ~DisplayEnvironment() override;
    void SetUp() override;
    void TearDown() override;

private:
    std::unique_ptr<Process> xvfb_;
    std::unique_ptr<Process> wm_;
};

}  // namespace e2e
