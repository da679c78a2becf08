#!/usr/bin/env bash
# The fast tier: builds only the unit tests (no engine, no generated front-end
# beyond the app's data) in the debug preset and runs them. A few minutes from
# clean, seconds after an edit. scripts/test.sh runs everything CI runs.
#
#   scripts/test-fast.sh [gtest filter, e.g. 'Gate*']
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
[ -f build/debug/build.ninja ] || cmake --preset debug
cmake --build --preset debug --target vireo_unit_tests morvela_unit_tests
filter=${1:-*}
./build/debug/bin/vireo_unit_tests --gtest_brief=1 --gtest_filter="$filter"
./build/debug/bin/morvela_unit_tests --gtest_brief=1 --gtest_filter="$filter"
