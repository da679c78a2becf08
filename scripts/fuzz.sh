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
# Runs one target; its verdict goes to the log's last line.
run_target() {
    local target=$1 work=$build/corpus/$1 artefacts=$build/artifacts/$1 log=$build/logs/$1.log
    mkdir -p "$work" "$artefacts" "$(dirname "$log")"
    # -timeout turns a hang into a finding.
    if "$build/fuzz-bin/$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$artefacts/" "$work" "fuzz/corpus/$target" >"$log" 2>&1; then
        echo "fuzz.sh: ok" >>"$log"
    else
        echo "fuzz.sh: FAILED" >>"$log"
    fi
}

# One process per core, two at a time: each target gets its full time.
status=0
for ((i = 0; i < ${#targets[@]}; i += 2)); do
    batch=("${targets[@]:i:2}")
    for target in "${batch[@]}"; do
        echo "== $target: ${seconds}s"
        run_target "$target" &
    done
    wait
    for target in "${batch[@]}"; do
        log=$build/logs/$target.log
        if [ "$(tail -n1 "$log")" = "fuzz.sh: ok" ]; then
            runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
            echo "   $target ok: ${runs:-?} runs"
        else
            status=1
            echo "   $target FAILED (log: $log)"
            grep -E "^(==[0-9]+==ERROR|SUMMARY|fuzz property broken|.*runtime error)" "$log" | head -5 || true
        fi
    done
done
exit $status
