#!/usr/bin/env bash
# Cross-builds morvela for Windows (scripts/build-windows.sh) and runs the
# Windows tests: PE layout checks, then under Wine in a fresh prefix the
# portable unit tests, the missing-runtime dialog and the openers.
# Screenshots and captured output land in build/windows/test-artefacts.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build-windows.sh
ctest --preset windows "$@"
