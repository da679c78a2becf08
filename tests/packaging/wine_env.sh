# Sourced by the setup program's test: the Wine settings and helpers of the
# Windows tests (tests/windows/wine_lib.sh: quiet 64-bit Wine, a private Xvfb
# display, a recording browser) on a fresh prefix of this test's own, and
# waits on what appears on the screen.
set -euo pipefail

wine_env_root=$(mktemp -d)
export VIREO_WINE_PREFIX=$wine_env_root/prefix VIREO_TEST_ARTEFACTS=$wine_env_root/artefacts
source "$(dirname "${BASH_SOURCE[0]}")/../windows/wine_lib.sh"
trap 'cleanup; rm -rf "$wine_env_root"' EXIT

# The ids of the visible top-level windows titled exactly $1.
windows_titled() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true; }

# Waits up to $3 seconds until $2 windows are titled $1.
wait_for_windows() {
    local title=$1 count=$2 seconds=$3 ids=""
    for _ in $(seq $((seconds * 4))); do
        ids=$(windows_titled "$title")
        [ "$(grep -c . <<<"$ids")" -eq "$count" ] && return 0
        sleep 0.25
    done
    fail "expected $count window(s) titled '$title' within $seconds s, saw $(grep -c . <<<"$ids")"
}

screen_hash() { import -display "$DISPLAY" -window root rgb:- 2>/dev/null | md5sum; }

# Waits up to 20 seconds until the screen differs from hash $1 (when given)
# and then stays the same across two looks a quarter second apart.
wait_for_still_screen() {
    local before=${1:-} last="" now
    for _ in $(seq 80); do
        now=$(screen_hash)
        if [ "$now" != "$before" ] && [ "$now" = "$last" ]; then return 0; fi
        last=$now
        sleep 0.25
    done
    fail "the screen did not settle${before:+ after a change} within 20 s"
}

# Focuses the last window titled $1, presses key $2 and waits for the
# screen to change and settle.
press() {
    local id before
    id=$(windows_titled "$1" | tail -n1)
    [ -n "$id" ] || fail "no window titled '$1' to press $2 in"
    before=$(screen_hash)
    xdotool windowfocus --sync "$id" 2>/dev/null || true
    xdotool key --clearmodifiers "$2"
    wait_for_still_screen "$before"
}

# Waits up to 20 seconds until file $1 exists and is not empty.
wait_for_file() {
    for _ in $(seq 80); do
        [ -s "$1" ] && return 0
        sleep 0.25
    done
    fail "nothing was written to $1 within 20 s"
}

# The values of a registry key as "name=data" lines (REG_DWORD data as hex).
reg_values() {
    timeout 60 "$WINE" reg query "$1" 2>/dev/null | tr -d '\r' \
        | sed -n 's/^    \([^ ]*\)    REG_[A-Z_]*    \(.*\)$/\1=\2/p'
}
