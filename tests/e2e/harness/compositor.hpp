// The Wayland session the Wayland tests run in: a private headless sway
// (wlroots) with no X server, started for this test binary, and what its
// IPC reports about the windows.
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>

namespace e2e {

class Process;

class CompositorEnvironment : public ::testing::Environment {
public:
    CompositorEnvironment();
    ~CompositorEnvironment() override;
    void SetUp() override;
    void TearDown() override;

private:
    std::string runtime_dir_;  // the compositor's, where its sockets are
    std::string own_runtime_;  // the tests' and the shell's: this user's alone (mode 0700)
    std::unique_ptr<Process> sway_;
};

// Sends one command to the compositor (`swaymsg <command>`); false when it failed.
bool compositor_command(const std::string& command);
// The compositor's window tree (`swaymsg -t get_tree`), or null.
nlohmann::json compositor_tree();
// The window (a "con" node with a surface) titled exactly `title` in `tree`.
std::optional<nlohmann::json> compositor_window(const nlohmann::json& tree, const std::string& title);
// The focused node's name and type, for failure messages.
std::string compositor_focus(const nlohmann::json& tree);
// A fresh xdg-activation token from the compositor, as a launcher gets one.
std::optional<std::string> activation_token();

}  // namespace e2e
