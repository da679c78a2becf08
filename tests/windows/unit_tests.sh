#!/usr/bin/env bash
# The portable unit tests, cross-built, run whole under Wine.
source "$(dirname "$0")/wine_lib.sh"
exe=${1:?the vireo_unit_tests executable}
cd "$work"
timeout 300 "$WINE" "$exe" --gtest_brief=1
