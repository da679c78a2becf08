// The X display the tests run on: the one in DISPLAY, or a private Xvfb with
// openbox (maximizing needs a window manager) started for this test binary.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace e2e {

class DisplayEnvironment : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;

private:
    std::unique_ptr<class Process> xvfb_;
    std::unique_ptr<class Process> wm_;
};

}  // namespace e2e
