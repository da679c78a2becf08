# Shared by the Wine test scripts (sourced): a quiet 64-bit Wine on the
# prefix the test fixture made, and a private Xvfb display.
set -euo pipefail

export WINEPREFIX=${VIREO_WINE_PREFIX:?VIREO_WINE_PREFIX names the Wine prefix}
export WINEARCH=win64
export WINEDEBUG=-all
# No desktop menu entries, and no offer to install Mono or Gecko.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
# Calling wine64 directly (with WINELOADER set) keeps stderr free of the
# wrapper's notices.
export WINELOADER=/usr/lib/wine/wine64
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
ARTEFACTS=${VIREO_TEST_ARTEFACTS:-$PWD/test-artefacts}
mkdir -p "$ARTEFACTS"

work=$(mktemp -d)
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

# Makes the prefix afresh; a crash in it ends the program instead of waiting
# on Wine's crash dialog.
make_prefix() {
    rm -rf "$WINEPREFIX"
    timeout 120 "$WINE" wineboot -i >/dev/null 2>&1 || fail "wineboot failed"
    # The boot's server is gone before the next command starts one.
    timeout 60 "$WINESERVER" -w || true
    timeout 60 "$WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 \
        || fail "cannot set ShowCrashDialog"
    timeout 60 "$WINESERVER" -w || true
}

# Keeps one Wine server up until cleanup() ends it. Wine starts its server
# with no grace time (-p0), so a wine command that follows another at once
# can reach the server while it shuts down and fail (a registry step did,
# under load). Call it while no server runs on the prefix, and not where
# a test waits for the server to end (wineserver -w).
keep_server() {
    timeout 30 "$WINESERVER" -p || fail "cannot start a Wine server on $WINEPREFIX (is one still running?)"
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

# Waits up to $2 seconds for exactly-titled top-level X windows; prints their ids.
wait_for_window() {
    local title=$1 seconds=$2 ids=""
    for _ in $(seq $((seconds * 4))); do
        ids=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null || true)
        [ -n "$ids" ] && break
        sleep 0.25
    done
    echo "$ids"
}

# Gives X window $1 the keyboard focus and waits up to 5 seconds until it
# has it, so that keys sent next reach that window and no other.
focus_window() {
    local id=$1 now="" end=$((SECONDS + 5))
    while :; do
        timeout 5 xdotool windowfocus --sync "$id" 2>/dev/null || true
        now=$(xdotool getwindowfocus 2>/dev/null || true)
        [ "$now" = "$id" ] && return 0
        ((SECONDS < end)) || break
        sleep 0.25
    done
    fail "expected the keyboard focus on window $id, it is on '${now:-no window}'"
}

# The controls of the visible top-level windows whose titles match the
# regular expression $1, as the window_texts program that WINDOW_TEXTS names
# reads them inside Wine: a "window <n> <X window id>" line for each window,
# then one "class: text" line for each of its controls. Wine draws the
# controls itself, so their texts are read, not their pixels.
texts_of() {
    local id name names=""
    for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true); do
        name=$(xdotool getwindowname "$id" 2>/dev/null) && names+="$name"$'\n'
    done
    while IFS= read -r name; do
        [ -z "$name" ] || timeout 30 "$WINE" "${WINDOW_TEXTS:?WINDOW_TEXTS names the window_texts program}" "$name" \
            2>/dev/null | tr -d '\r' || true
    done < <(sort -u <<<"$names")
}

# Waits up to $3 seconds until a window titled like $1 has a control whose
# text begins with $2, which says that this page or message is up with its
# controls made; prints the X id of that window.
wait_for_text() {
    local title=$1 text=$2 seconds=$3 seen="" id end=$((SECONDS + $3))
    while :; do
        seen=$(texts_of "$title")
        id=$(awk -v want=": $text" '/^window [0-9]+ [0-9]+$/ { id = $3; next }
            id != 0 && index($0, want) { print id; exit }' <<<"$seen")
        [ -n "$id" ] && echo "$id" && return 0
        ((SECONDS < end)) || break
        sleep 0.25
    done
    fail "expected a control reading '$text' in a window titled '$title' within $seconds s; the controls were:
${seen:-(no such window)}"
}

# The Windows path of a Unix path (Wine maps / to Z:).
winpath() { echo "Z:${1//\//\\}"; }

# Points Wine's browser and mail program at a script that appends its
# arguments, one a line, to the file $1.
record_browser() {
    mkdir -p "$work/bin"
    cat >"$work/bin/vireo-recording-browser" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$@" >>"$1"
SCRIPT
    chmod +x "$work/bin/vireo-recording-browser"
    export PATH="$work/bin:$PATH"
    for key in Browsers Mailers; do
        timeout 60 "$WINE" reg add 'HKCU\Software\Wine\WineBrowser' /v "$key" /d vireo-recording-browser /f \
            >/dev/null 2>&1 || fail "cannot register the recording browser"
    done
}

# Waits up to 20 seconds until file $1 holds $2 lines.
wait_lines() {
    for _ in $(seq 80); do
        [ -f "$1" ] && [ "$(wc -l <"$1")" -ge "$2" ] && return 0
        sleep 0.25
    done
    fail "$1 holds $(cat "$1" 2>/dev/null | wc -l) of $2 expected lines"
}
