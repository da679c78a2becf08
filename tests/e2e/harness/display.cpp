#include "display.hpp"

#include <cstdlib>
#include <unistd.h>

#include "process.hpp"

namespace e2e {

// Defined here, where Process is a complete type, as unique_ptr needs that to delete it.
DisplayEnvironment::DisplayEnvironment() = default;
DisplayEnvironment::~DisplayEnvironment() = default;

void DisplayEnvironment::SetUp() {
    // These are the X11 tests: GDK would prefer a Wayland compositor the
    // developer's session offers (the Wayland tests start their own).
    setenv("GDK_BACKEND", "x11", 1);
    unsetenv("WAYLAND_DISPLAY");
    if (const char* d = std::getenv("DISPLAY"); d != nullptr && *d != '\0') return;
    // Xvfb picks a free display number and writes it to the given descriptor
    // (its stdout here) once it accepts connections.
    xvfb_ = std::make_unique<Process>(std::vector<std::string>{"Xvfb", "-displayfd", "1", "-screen", "0",
                                                               "1920x1080x24", "-nolisten", "tcp", "-noreset"});
    auto number = xvfb_->read_line(15s);
    ASSERT_TRUE(number) << "Xvfb did not report a display within 15 s; stderr: " << xvfb_->stderr_text();
    std::string display = ":" + *number;
    setenv("DISPLAY", display.c_str(), 1);
    wm_ = std::make_unique<Process>(std::vector<std::string>{"openbox", "--sm-disable"});
    bool managed = wait_until(
        [] {
            auto out = run_capture({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, 2s);
            return out && out->find("window id") != std::string::npos;
        },
        15s, 100ms);
    ASSERT_TRUE(managed) << "openbox did not take the display within 15 s; stderr: " << wm_->stderr_text();
}

void DisplayEnvironment::TearDown() {
    // The window manager goes before the display it is connected to.
    wm_.reset();
    xvfb_.reset();
}

}  // namespace e2e
