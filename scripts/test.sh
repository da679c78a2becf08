#!/usr/bin/env bash
# Installs what is missing, builds morvela with its tests and runs them: unit
# tests, then the end-to-end tests against the real engine (each test binary
# starts its own Xvfb and openbox when DISPLAY is not set; the Wayland tests
# their own headless sway).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
./scripts/check-format.sh  # the house layout (.clang-format), before anything is built
./scripts/check-layout.sh  # the include rules: the core stays portable, groups share through shared headers
cmake --preset debug -DMORVELA_BUILD_BENCH=ON
cmake --build --preset debug
ctest --preset debug
# The benchmarks, once each with tiny counts so they keep working (their
# figures are not checked here; scripts/bench.sh measures).
./scripts/bench.sh --quick --no-pywebview --build-dir build/debug
# Then the Windows cross build: PE checks and the Wine runs.
./scripts/test-windows.sh
./tests/packaging/run.sh  # the installers, built and tested as users install them
# Each fuzz target for 30 seconds, then the unit and end-to-end tests under
# ASan + UBSan.
./scripts/fuzz.sh 30
./scripts/sanitize.sh all
