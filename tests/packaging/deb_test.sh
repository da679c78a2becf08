#!/usr/bin/env bash
# The Debian package as a user gets it: lintian finds no error, the control
# data and the files are what they should be, the binaries are stripped with
# their debug information in the -dbgsym package, the desktop entry validates,
# and the morvela extracted into a temporary root starts under Xvfb and its
# page gets an answer to a greet call (deb_run.sh, in private namespaces).
#
#   deb_test.sh <morvela_*.deb> <morvela-dbgsym_*.ddeb> <version> <main window address>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
deb=${1:?the .deb}
ddeb=${2:?the -dbgsym .ddeb}
version=${3:?the project version}
app_url=${4:?the main window address}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# --- lintian: no error (warnings are printed, not fatal).
lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1 \
    || fail "lintian reports errors:
$(cat "$work/lintian")"
grep -v "running with root privileges" "$work/lintian" || true

# --- Control data: the project version, dependencies computed from the
# binaries (the engine's library among them) and the codecs.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = morvela ] || fail "package name '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "version '$(field Version)', expected '$version'"
# The engine's codecs for the web application's video: required, as the
# engine's own package only recommends them; its painting and WebRTC helpers
# recommended.
for dep in libwebkit2gtk-4.1-0 libgtk-3-0 libbrotli1 libc6 libstdc++6 gstreamer1.0-plugins-bad gstreamer1.0-libav; do
    field Depends | tr ',' '\n' | grep -q "^ *$dep\b" || fail "Depends lacks $dep: $(field Depends)"
done
for rec in gstreamer1.0-gl gstreamer1.0-nice; do
    field Recommends | tr ',' '\n' | grep -q "^ *$rec\b" || fail "Recommends lacks $rec: $(field Recommends)"
done

# --- Files.
root=$work/root
dpkg-deb -x "$deb" "$root"
libdir=$(find "$root/usr/lib" -type d -path '*/morvela/web-extensions')
[ -n "$libdir" ] || fail "no morvela/web-extensions folder under /usr/lib"
for f in usr/bin/morvela "${libdir#"$root/"}/libvireo-webext.so" \
    usr/share/applications/com.morvela.app.desktop \
    usr/share/icons/hicolor/32x32/apps/com.morvela.app.png usr/share/icons/hicolor/128x128/apps/com.morvela.app.png \
    usr/share/icons/hicolor/256x256/apps/com.morvela.app.png \
    usr/share/doc/morvela/copyright usr/share/doc/morvela/changelog.gz usr/share/man/man1/morvela.1.gz; do
    [ -f "$root/$f" ] || fail "the package lacks /$f"
done
for size in 32 128 256; do
    got=$(identify -format '%wx%h' "$root/usr/share/icons/hicolor/${size}x$size/apps/com.morvela.app.png")
    [ "$got" = "${size}x$size" ] || fail "the ${size}x$size icon is $got"
done
desktop-file-validate "$root/usr/share/applications/com.morvela.app.desktop" >"$work/desktop" 2>&1 \
    || fail "desktop-file-validate: $(cat "$work/desktop")"
grep -qx 'Exec=/usr/bin/morvela' "$root/usr/share/applications/com.morvela.app.desktop" \
    || fail "the desktop entry does not start /usr/bin/morvela"
# One identity: the entry's name, its icon and StartupWMClass are the
# application identifier, which the window carries as Wayland app id and
# WM_CLASS (tests/e2e/wayland/session_test.cpp, tests/e2e/window_test.cpp).
for key in Icon StartupWMClass; do
    grep -qx "$key=com.morvela.app" "$root/usr/share/applications/com.morvela.app.desktop" \
        || fail "the desktop entry's $key is not com.morvela.app: $(grep "^$key=" "$root/usr/share/applications/com.morvela.app.desktop")"
done

# --- Stripped binaries whose debug information is in the -dbgsym package,
# found by build id, and named by each binary's debug link.
dbg=$work/dbgsym
dpkg-deb -x "$ddeb" "$dbg"
for bin in "$root/usr/bin/morvela" "$libdir/libvireo-webext.so"; do
    file -b "$bin" | grep -q ', stripped' || fail "$bin is not stripped: $(file -b "$bin")"
    id=$(readelf -n "$bin" | sed -n 's/^ *Build ID: //p')
    [ -n "$id" ] || fail "$bin has no build id"
    debug=$dbg/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug
    [ -f "$debug" ] || fail "no debug file for $bin (build id $id) in the -dbgsym package"
    # grep reads to the end: with pipefail, grep -q quitting early would
    # fail the pipeline on readelf's SIGPIPE when the listing is long.
    readelf -S "$debug" 2>/dev/null | grep '\.debug_info' >/dev/null || fail "$debug holds no .debug_info"
    readelf -S "$bin" | grep '\.gnu_debuglink' >/dev/null || fail "$bin has no debug link"
done

# --- The installed program runs from the extracted root.
unshare --mount --net --pid --fork --mount-proc \
    "$here/deb_run.sh" "$root" "$libdir/libvireo-webext.so" "$app_url" "$work/run" \
    || fail "the extracted morvela did not answer greet (see above)"
echo "deb package: ok"
