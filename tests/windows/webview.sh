#!/usr/bin/env bash
# Runs morvela.exe under Wine against the stand-in runtime with one scenario
# (scenarios/<name>.scn: the steps the runtime plays, and the calls, exit
# status and stderr lines expected), then checks the call log.
#   webview.sh <morvela.exe> <scenario name>
source "$(dirname "$0")/wine_lib.sh"
exe=${1:?the morvela executable}
name=${2:?the scenario name}
here=$(cd "$(dirname "$0")" && pwd)
scenario="$here/scenarios/$name.scn"
[ -f "$scenario" ] || fail "no scenario $scenario"
start_display
keep_server

log="$ARTEFACTS/standin-$name.log"
rm -f "$log"
export VIREO_STANDIN_SCENARIO
VIREO_STANDIN_SCENARIO=$(winpath "$scenario")
export VIREO_STANDIN_LOG
VIREO_STANDIN_LOG=$(winpath "$log")
# Extra environment for the program ("#! env NAME=VALUE").
while read -r assignment; do
    export "${assignment?}"
done < <(sed -n 's/^#! env //p' "$scenario")

# Registry set-up for the run, undone afterwards: policy values
# ("#! policy <setting> <name> <data>") and a Beta channel runtime beside
# the stable one or instead of it ("#! beta also|only").
# What Wine said goes into the failure message.
reg() { timeout 60 "$WINE" reg "$@" >"$work/reg.out" 2>&1; }
reg_said() { tr -s '\r\n' ' ' <"$work/reg.out"; }
policies='HKCU\Software\Policies\Microsoft\Edge\WebView2'
clients='HKLM\Software\Wow6432Node\Microsoft\EdgeUpdate\Clients'
stable='{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}'
beta='{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}'
apps="$WINEPREFIX/drive_c/Program Files (x86)/Microsoft"
beta_mode=$(sed -n 's/^#! beta //p' "$scenario")
restore() {
    if grep -q '^#! policy ' "$scenario"; then reg delete "$policies" /f || true; fi
    if [ -n "$beta_mode" ]; then
        reg delete "$clients\\$beta" /f || true
        rm -rf "$apps/Edge Beta"
        reg add "$clients\\$stable" /v pv /d 110.0.1587.41 /f || true
    fi
}
trap 'restore; cleanup' EXIT
while read -r setting value_name data; do
    reg add "$policies\\$setting" /v "$value_name" /d "$data" /f || fail "cannot set policy $setting (status $?): $(reg_said)"
done < <(sed -n 's/^#! policy //p' "$scenario")
if [ -n "$beta_mode" ]; then
    mkdir -p "$apps/Edge Beta/Application/111.0.1661.24/EBWebView/x64"
    cp "$apps/EdgeWebView/Application/110.0.1587.41/EBWebView/x64/EmbeddedBrowserWebView.dll" \
        "$apps/Edge Beta/Application/111.0.1661.24/EBWebView/x64/"
    reg add "$clients\\$beta" /v pv /d 111.0.1661.24 /f || fail "cannot register the Beta runtime"
    if [ "$beta_mode" = only ]; then reg delete "$clients\\$stable" /f || fail "cannot unregister stable"; fi
fi

status=0
timeout 60 "$WINE" "$exe" 2>"$work/stderr" &
pid=$!
# A screenshot of the window once the view has navigated ("#! screenshot").
if grep -q '^#! screenshot' "$scenario"; then
    for _ in $(seq 200); do
        grep -q '\.Navigate ' "$log" 2>/dev/null && break
        sleep 0.1
    done
    ids=$(wait_for_window morvela 10)
    [ -n "$ids" ] || fail "no window titled morvela appeared"
    sleep 1  # let Wine paint
    import -display "$DISPLAY" -window root "$ARTEFACTS/standin-$name.png" || fail "no screenshot"
fi
# A second start of the program once a log line contains <text> ("#! second
# after <text>"): it must hand over to the running one and end with 0.
second_after=$(sed -n 's/^#! second after //p' "$scenario")
if [ -n "$second_after" ]; then
    for _ in $(seq 200); do
        grep -qF "$second_after" "$log" 2>/dev/null && break
        sleep 0.1
    done
    grep -qF "$second_after" "$log" 2>/dev/null || fail "no log line '$second_after' within 20 s for the second start"
    second=0
    timeout 30 "$WINE" "$exe" 2>"$work/stderr2" || second=$?
    [ "$second" -eq 0 ] || fail "the second start ended with status $second, expected 0; stderr: $(cat "$work/stderr2")"
fi
wait "$pid" || status=$?
tr -d '\r' <"$work/stderr" >"$ARTEFACTS/standin-$name.stderr"
[ -f "$log" ] || fail "the stand-in wrote no log (was it loaded?); stderr: $(cat "$work/stderr")"
python3 "$here/standin_check.py" "$scenario" "$log" "$ARTEFACTS/standin-$name.stderr" "$status" \
    || fail "scenario $name (log: $log)"
echo "scenario $name: ok"
