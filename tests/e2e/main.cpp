/*
 * Runs the tests inside one shared DisplayEnvironment, which GoogleTest owns and deletes.
 */
#include <gtest/gtest.h>

#include "display.hpp"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new e2e::DisplayEnvironment);
    return RUN_ALL_TESTS();
}
