#!/usr/bin/env bash
# Test fixture: makes a fresh Wine prefix (create) or removes it (remove).
source "$(dirname "$0")/wine_lib.sh"
case "${1:-}" in
create)
    rm -rf "$WINEPREFIX"
    timeout 120 "$WINE" wineboot -i >/dev/null 2>&1 || fail "wineboot failed"
    # A crash must end the program, not wait on Wine's crash dialog.
    timeout 60 "$WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 \
        || fail "cannot set ShowCrashDialog"
    timeout 60 "$WINESERVER" -w || true
    ;;
remove)
    rm -rf "$WINEPREFIX"
    ;;
*)
    echo "usage: $0 create|remove" >&2
    exit 2
    ;;
esac
