#!/usr/bin/env bash
# A machine without the WebView2 runtime (a fresh prefix has none): the task
# dialog "Error" appears once with the exact texts, Return closes it, and the
# program ends with status 101 and the runtime error on stderr.
source "$(dirname "$0")/wine_lib.sh"
exe=${1:?the morvela executable}
texts=${2:?the window_texts executable}
start_display
keep_server
record_browser "$work/record"

timeout 120 "$WINE" "$exe" 2>"$work/stderr" &
pid=$!

ids=$(wait_for_window Error 60)
[ -n "$ids" ] || fail "no window titled Error appeared; stderr: $(cat "$work/stderr")"
[ "$(wc -w <<<"$ids")" -eq 1 ] || fail "more than one Error window: $ids"
sleep 1  # let Wine finish painting before the screenshot
import -display "$DISPLAY" -window root "$ARTEFACTS/missing-runtime-dialog.png" || fail "no screenshot"

# The dialog's own controls: the content with its link, and the OK button.
timeout 60 "$WINE" "$texts" Error >"$work/texts" 2>/dev/null || fail "cannot read the dialog's controls"
tr -d '\r' <"$work/texts" >"$work/texts.lf"
cp "$work/texts.lf" "$ARTEFACTS/missing-runtime-dialog.txt"
expected_content='Could not find the WebView2 Runtime.

Make sure it is installed or download it from <A HREF="https://developer.microsoft.com/microsoft-edge/webview2/">https://developer.microsoft.com/microsoft-edge/webview2/</A>

You may have it installed on another user account, but it is not available for this one.'
controls=$(cat "$work/texts.lf")
[[ "$controls" == *": $expected_content"* ]] || fail "content text differs; controls were:
$(cat "$work/texts.lf")"
grep -qx 'Button: OK' "$work/texts.lf" || fail "no OK button"
[ "$(grep -c '^Button: ' "$work/texts.lf")" -eq 1 ] || fail "more than one button"

# The link opens the download page with the default handler and leaves the
# dialog open: Tab moves from OK to the link, Return follows it.
focus_window "$ids"
xdotool key --clearmodifiers Tab Return
wait_lines "$work/record" 1
[ "$(cat "$work/record")" = "https://developer.microsoft.com/microsoft-edge/webview2/" ] \
    || fail "the link opened '$(cat "$work/record")'"
[ "$(xdotool search --onlyvisible --name '^Error$' 2>/dev/null | wc -l)" -eq 1 ] || fail "following the link closed the dialog"

# Wine's task dialog ignores Escape; Return on OK (Tab again from the link)
# closes it.
focus_window "$ids"
xdotool key --clearmodifiers Tab Return
status=0
wait "$pid" || status=$?
[ "$status" -eq 101 ] || fail "exit status $status, expected 101"
# The C runtime writes text-mode line ends (CR LF).
tr -d '\r' <"$work/stderr" >"$ARTEFACTS/missing-runtime-stderr.txt"
grep -qx 'Failed to setup app: runtime error: Could not find the webview runtime, make sure it is installed' \
    "$ARTEFACTS/missing-runtime-stderr.txt" || fail "stderr lacks the runtime error: $(cat "$work/stderr")"
grep -q "^fatal error in thread 'main'" "$ARTEFACTS/missing-runtime-stderr.txt" || fail "the report does not name the main thread"
echo "missing-runtime dialog: ok"
