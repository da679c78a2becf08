#!/usr/bin/env bash
# Installs what is missing, builds morvela and starts it.
# The web application's address: MORVELA_APP_URL=https://app.example.com/ scripts/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
args=()
[ -z "${MORVELA_APP_URL:-}" ] || args+=("-DMORVELA_APP_URL=${MORVELA_APP_URL}")
cmake --preset release "${args[@]}"
cmake --build --preset release
exec build/release/bin/morvela
