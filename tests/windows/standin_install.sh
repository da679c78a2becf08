#!/usr/bin/env bash
# Installs the stand-in runtime into the shared Wine prefix the way the
# runtime's installer does (install) or takes it out again (remove): the
# engine DLL in its version folder under Program Files (x86), and the
# per-machine client key with the version in "pv".
source "$(dirname "$0")/wine_lib.sh"
version=110.0.1587.41
stable='{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}'
key="HKLM\\Software\\Wow6432Node\\Microsoft\\EdgeUpdate\\Clients\\$stable"
folder="$WINEPREFIX/drive_c/Program Files (x86)/Microsoft/EdgeWebView/Application/$version/EBWebView/x64"
case "${1:-}" in
install)
    dll=${2:?the stand-in DLL}
    mkdir -p "$folder"
    cp "$dll" "$folder/EmbeddedBrowserWebView.dll"
    timeout 60 "$WINE" reg add "$key" /v pv /d "$version" /f >/dev/null 2>&1 || fail "cannot register the runtime"
    ;;
remove)
    timeout 60 "$WINE" reg delete "$key" /f >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX/drive_c/Program Files (x86)/Microsoft/EdgeWebView"
    ;;
*)
    echo "usage: $0 install DLL | remove" >&2
    exit 2
    ;;
esac
