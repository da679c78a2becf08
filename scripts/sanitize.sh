#!/usr/bin/env bash
# Builds the `sanitize` preset (Debug, AddressSanitizer + UndefinedBehavior-
# Sanitizer, tests on) in build/sanitize and runs the unit tests (leak checks
# on), then the end-to-end tests with the shell under the sanitizers.
# WebKit's own processes and the web-process extension they load carry no
# instrumentation; leak checks are off in the UI process, whose GTK and
# WebKit keep one-time allocations until exit.
#   scripts/sanitize.sh [unit|e2e|all]   (default: all)
set -euo pipefail
cd "$(dirname "$0")/.."

what=${1:-all}
cmake --preset sanitize >/dev/null
if [ "$what" = unit ]; then
    cmake --build --preset sanitize --target vireo_unit_tests morvela_unit_tests
else
    cmake --build --preset sanitize
fi
if [ "$what" = unit ] || [ "$what" = all ]; then
    ctest --preset sanitize
fi
if [ "$what" = e2e ] || [ "$what" = all ]; then
    ctest --preset sanitize-e2e
fi
