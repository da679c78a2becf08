# Sourced by the setup program's test: the Wine settings and helpers of the
# Windows tests (tests/windows/wine_lib.sh: quiet 64-bit Wine, a private Xvfb
# display, a recording browser, the texts of a window's controls) on a fresh
# prefix of this test's own, and waits on what appears on the screen.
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

# Waits up to 20 seconds until the screen stays the same across two looks a
# quarter second apart: Wine has painted what it shows, for a screenshot.
wait_for_still_screen() {
    local last="" now
    for _ in $(seq 80); do
        now=$(screen_hash)
        [ "$now" = "$last" ] && return 0
        last=$now
        sleep 0.25
    done
    fail "the screen did not settle within 20 s"
}

# Presses key $2 in X window $1, once that window has the keyboard focus.
press() {
    [ -n "$1" ] || fail "no window to press $2 in"
    focus_window "$1"
    xdotool key --clearmodifiers "$2"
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
