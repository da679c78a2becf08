// The Wayland tests' entry: the tests run in a private headless compositor
// (harness/compositor.cpp) with no X server, the shell on GDK's Wayland
// backend.
#include <gtest/gtest.h>

#include "compositor.hpp"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new e2e::CompositorEnvironment);
    return RUN_ALL_TESTS();
}
