#!/usr/bin/env bash
# Checks that the tracked C and C++ sources follow the house layout in
# .clang-format and names every file that does not; --fix rewrites them.
#   scripts/check-format.sh [FILE...]        check (default: every tracked source)
#   scripts/check-format.sh --fix [FILE...]  rewrite the files in place
# FILEs are paths from the repository root.
# Exits 0 when every file checked is formatted, 1 when some are not, 2 when
# it cannot run.
set -euo pipefail
cd "$(dirname "$0")/.."

# Never formatted. A pattern is a bash glob against the path from the
# repository root.
excluded=(
    # Declarations transcribed from the WebView2 SDK's published IDL, one
    # vtable slot per line with its slot number aligned in a column; the
    # layout follows the IDL, not the house rules.
    'vireo/src/win32/webview2/declarations.hpp'
)

fix=false
files=()
for arg in "$@"; do
    case "$arg" in
    --fix) fix=true ;;
    -h | --help)
        sed -n '2,8s/^# \{0,1\}//p' "$0"
        exit 0
        ;;
    -*)
        echo "check-format: unknown option $arg" >&2
        exit 2
        ;;
    *) files+=("$arg") ;;
    esac
done

clang_format=""
for candidate in clang-format clang-format-14; do
    if command -v "$candidate" >/dev/null 2>&1; then
        clang_format=$candidate
        break
    fi
done
if [ -z "$clang_format" ]; then
    echo "check-format: clang-format is not installed; run scripts/deps.sh first." >&2
    exit 2
fi
version=$("$clang_format" --version | sed -n 's/.*version \([0-9][0-9]*\).*/\1/p' | head -n 1)
if [ -z "$version" ] || [ "$version" -lt 14 ]; then
    echo "check-format: $clang_format is version ${version:-unknown}; the rules need 14 or later (scripts/deps.sh installs it)." >&2
    exit 2
fi
if [ ! -f .clang-format ]; then
    echo "check-format: no .clang-format at the repository root." >&2
    exit 2
fi
if ! problem=$("$clang_format" --style=file --dump-config --assume-filename=check.cpp 2>&1 >/dev/null); then
    echo "check-format: $clang_format cannot use .clang-format:" >&2
    echo "$problem" >&2
    exit 2
fi

if [ ${#files[@]} -eq 0 ]; then
    while IFS= read -r -d '' f; do
        files+=("$f")
    done < <(git ls-files -z -- '*.c' '*.h' '*.cpp' '*.hpp')
fi

is_excluded() {
    local pattern
    for pattern in "${excluded[@]}"; do
        # shellcheck disable=SC2053  # the pattern is a glob on purpose
        [[ $1 == $pattern ]] && return 0
    done
    return 1
}

selected=()
for f in "${files[@]}"; do
    f=${f#./}
    is_excluded "$f" && continue
    # Listed in git's index but gone from the work tree (deleted or being moved).
    [ -f "$f" ] || continue
    selected+=("$f")
done
checked=${#selected[@]}
off=()
# One clang-format process for all the files (xargs splits very long lists).
if ((checked > 0)); then
    if $fix; then
        printf '%s\0' "${selected[@]}" | xargs -0 "$clang_format" --style=file --fallback-style=none -i
    elif ! report=$(printf '%s\0' "${selected[@]}" |
        xargs -0 "$clang_format" --style=file --fallback-style=none --dry-run --Werror --ferror-limit=1 2>&1); then
        # A file that is off is reported as "<file>:<line>:<col>: error: ... [-Wclang-format-violations]".
        mapfile -t off < <(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: .*\[-Wclang-format-violations\]$/\1/p' <<<"$report" | sort -u)
        if [ ${#off[@]} -eq 0 ]; then
            echo "check-format: $clang_format failed:" >&2
            echo "$report" >&2
            exit 2
        fi
    fi
fi

if $fix; then
    echo "check-format: formatted $checked file(s) in place."
    exit 0
fi
if [ ${#off[@]} -gt 0 ]; then
    echo "check-format: ${#off[@]} of $checked file(s) do not follow .clang-format:"
    printf '  %s\n' "${off[@]}"
    echo "To see the changes: $clang_format --style=file FILE | diff FILE -"
    echo "To apply them:      scripts/check-format.sh --fix [FILE...]"
    exit 1
fi
echo "check-format: all $checked file(s) follow .clang-format."
