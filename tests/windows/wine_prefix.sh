#!/usr/bin/env bash
# Test fixture: makes a fresh Wine prefix (create) or removes it (remove).
source "$(dirname "$0")/wine_lib.sh"
case "${1:-}" in
create)
    make_prefix
    ;;
remove)
    rm -rf "$WINEPREFIX"
    ;;
*)
    echo "usage: $0 create|remove" >&2
    exit 2
    ;;
esac
