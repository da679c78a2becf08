#!/usr/bin/env bash
# The Windows openers under Wine. Wine hands http(s) and mailto addresses to
# the first program listed under HKCU\Software\Wine\WineBrowser: here a
# script that records its arguments, so the test sees exactly what reached
# the "browser" and the "mail program".
source "$(dirname "$0")/wine_lib.sh"
probe=${1:?the opener_probe executable}
# Arguments reach Wine as UTF-8 only in a UTF-8 locale.
export LC_ALL=C.UTF-8
start_display
keep_server

mkdir -p "$work/files/sub dir"
record=$work/record
record_browser "$record"

# probe <expected output> <arguments...>: runs the probe, compares its answer.
probe() {
    local expected=$1
    shift
    local out
    out=$(timeout 60 "$WINE" "$probe" "$@" 2>/dev/null | tr -d '\r') || true
    [ "$out" = "$expected" ] || fail "opener_probe $*: got '$out', expected '$expected'"
}

# Default handlers: the addresses arrive unchanged.
probe ok open 'https://example.com/path?q=a%20b&x=1#top'
wait_lines "$record" 1
probe ok open 'mailto:someone@example.com?subject=Hi'
wait_lines "$record" 2
diff <(printf '%s\n' 'https://example.com/path?q=a%20b&x=1#top' 'mailto:someone@example.com?subject=Hi') "$record" \
    || fail "recorded addresses differ"

# A named program gets the target as its parameters, unquoted and unchanged.
export VIREO_PROBE_RECORD
VIREO_PROBE_RECORD=$(winpath "$work/program-args")
touch "$work/files/a.txt" "$work/files/sub dir/b.txt"
probe ok open "$(winpath "$work/files/sub dir/b.txt")" --with "$(winpath "$probe")"
for _ in $(seq 80); do [ -s "$work/program-args" ] && break; sleep 0.25; done
[ "$(tr -d '\r' <"$work/program-args")" = "$(winpath "$work/files/sub dir/b.txt")" ] \
    || fail "the program got '$(cat "$work/program-args" 2>/dev/null)'"
unset VIREO_PROBE_RECORD

# Showing files: two in one folder, one in another; a missing file and a
# drive root are refused before anything is shown.
probe ok reveal "$(winpath "$work/files/a.txt")" "$(winpath "$work/files/sub dir/b.txt")"
probe ok reveal
probe 'error: Path doesn'"'"'t have a parent: C:\' reveal 'C:\'
missing=$(timeout 60 "$WINE" "$probe" reveal "$(winpath "$work/files/missing.txt")" 2>/dev/null | tr -d '\r') || true
[[ "$missing" =~ ^error:\ .+\ \(os\ error\ 2\)$ ]] || fail "missing file: got '$missing'"
# Paths cross into the file system as UTF-16 from UTF-8 (a name outside the
# ANSI code page too), and failures carry the system's own code: a missing
# folder is "path not found" (3), not "file not found" (2).
mkdir -p "$work/files/José ☃"
touch "$work/files/José ☃/c.txt"
probe ok reveal "$(winpath "$work/files/José ☃/c.txt")"
gone=$(timeout 60 "$WINE" "$probe" reveal "$(winpath "$work/no such folder/x.txt")" 2>/dev/null | tr -d '\r') || true
[[ "$gone" =~ ^error:\ .+\ \(os\ error\ 3\)$ ]] || fail "missing folder: got '$gone'"
# A folder opens in the file browser.
probe ok open "$(winpath "$work/files")"
echo "openers: ok"
