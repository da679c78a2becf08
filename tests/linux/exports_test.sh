#!/usr/bin/env bash
# The executable exports none of its own functions or data: nothing loads
# symbols from it (the web-process extension runs in the engine's process
# and links only the engine), and each exported name costs a dynamic symbol,
# its name and a hash slot. What stays in its dynamic table are the
# standard-library definitions that must be shared with libstdc++.
#
#   exports_test.sh <executable>
set -euo pipefail
exe=${1:?the executable}
exported=$(nm -D --defined-only -C "$exe" | grep -E ' (vireo|morvela)::|typeinfo (name )?for (vireo|morvela)::' || true)
if [ -n "$exported" ]; then
    echo "FAIL: expected no vireo:: or morvela:: symbol in the dynamic symbol table of $exe;" \
        "found $(printf '%s\n' "$exported" | wc -l), for example:" >&2
    printf '%s\n' "$exported" | sed -n 1,5p >&2
    exit 1
fi
echo "$exe exports $(nm -D --defined-only "$exe" | wc -l) symbols, none of its own"
