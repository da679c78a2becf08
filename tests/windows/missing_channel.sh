#!/usr/bin/env bash
# The stable runtime is installed, but WEBVIEW2_RELEASE_CHANNELS names only
# Beta ("1"), which is not: no channel in the set has a runtime, so the
# program takes the missing-runtime path (the "Error" dialog, then status 101
# and the runtime error), never the stable runtime.
source "$(dirname "$0")/wine_lib.sh"
exe=${1:?the morvela executable}
start_display

WEBVIEW2_RELEASE_CHANNELS=1 timeout 120 "$WINE" "$exe" 2>"$work/stderr" &
pid=$!
ids=$(wait_for_window Error 60)
[ -n "$ids" ] || fail "no window titled Error appeared; stderr: $(cat "$work/stderr")"
focus_window "$ids"
xdotool key --clearmodifiers Return
status=0
wait "$pid" || status=$?
[ "$status" -eq 101 ] || fail "exit status $status, expected 101; stderr: $(cat "$work/stderr")"
tr -d '\r' <"$work/stderr" >"$ARTEFACTS/missing-channel-stderr.txt"
grep -qx 'Failed to setup app: runtime error: Could not find the webview runtime, make sure it is installed' \
    "$ARTEFACTS/missing-channel-stderr.txt" || fail "stderr lacks the runtime error: $(cat "$work/stderr")"
echo "missing channel: ok"
