#!/usr/bin/env bash
# Installs what is missing, builds morvela with its tests and runs them: unit
# tests, then the end-to-end tests against the real engine (each test binary
# starts its own Xvfb and openbox when DISPLAY is not set).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake --preset debug
cmake --build --preset debug
ctest --preset debug
# Then the Windows cross build: PE checks and the Wine runs.
./scripts/test-windows.sh
