# Sourced by the setup program's test: a quiet 64-bit Wine in a prefix of
# its own, a private Xvfb display, and waits on what appears on it.
set -euo pipefail

work=$(mktemp -d)
export WINEPREFIX=$work/prefix
export WINEARCH=win64
export WINEDEBUG=-all
# No desktop menu entries, and no offer to install Mono or Gecko.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
# wine64 called directly (with WINELOADER set) keeps stderr free of the
# wrapper's notices.
export WINELOADER=/usr/lib/wine/wine64
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver

xvfb_pid=""
cleanup() {
    timeout 20 "$WINESERVER" -k >/dev/null 2>&1 || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# A fresh prefix whose crashes end the program instead of opening a dialog.
make_prefix() {
    timeout 120 "$WINE" wineboot -i >/dev/null 2>&1 || fail "wineboot failed"
    timeout 60 "$WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
        >/dev/null 2>&1 || fail "cannot set ShowCrashDialog"
    timeout 60 "$WINESERVER" -w || true
}

# Starts Xvfb on a free display and exports DISPLAY.
start_display() {
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    [ -s "$work/display" ] || fail "Xvfb did not start"
    export DISPLAY=":$(head -n1 "$work/display")"
}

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

# Points Wine's browser at a script that appends its arguments, one a line,
# to the file $1.
record_browser() {
    mkdir -p "$work/bin"
    printf '#!/bin/sh\nprintf "%%s\\n" "$@" >>"%s"\n' "$1" >"$work/bin/recording-browser"
    chmod +x "$work/bin/recording-browser"
    export PATH="$work/bin:$PATH"
    timeout 60 "$WINE" reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /d recording-browser /f \
        >/dev/null 2>&1 || fail "cannot register the recording browser"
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
