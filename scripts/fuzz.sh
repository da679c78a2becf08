#!/usr/bin/env bash
# Builds the libFuzzer targets (preset `fuzz`, clang 14) and runs each one in
# turn for N seconds (default 30), starting from its seed corpus under
# fuzz/corpus/<target>/. New inputs go to build/fuzz/corpus/<target>/ (the
# committed seeds stay as they are); a crash, sanitizer report, broken
# property or hang leaves its input in build/fuzz/artifacts/<target>/ and makes
# the script fail.
#   scripts/fuzz.sh [seconds] [target...]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(fuzz_bridge fuzz_greet fuzz_scheme fuzz_sniff fuzz_glob fuzz_opener_scope
             fuzz_window_json fuzz_origin fuzz_z85)
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

build=build/fuzz
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
for target in "${targets[@]}"; do
    work=$build/corpus/$target
    artefacts=$build/artifacts/$target
    mkdir -p "$work" "$artefacts"
    log=$build/logs/$target.log
    mkdir -p "$(dirname "$log")"
    echo "== $target: ${seconds}s"
    # One process on one core: the machine is shared. -timeout turns a hang
    # into a finding.
    if "$build/fuzz-bin/$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$artefacts/" "$work" "fuzz/corpus/$target" >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        echo "   ok: ${runs:-?} runs"
    else
        status=1
        echo "   FAILED (log: $log)"
        grep -E "^(==[0-9]+==ERROR|SUMMARY|fuzz property broken|.*runtime error)" "$log" | head -5 || true
    fi
done
exit $status
