#!/bin/sh
# Runs each fuzz target for SECONDS on its corpus (the seeds in fuzz/corpus and
# what earlier runs found, kept in BUILD_DIR/corpus-NAME).
#   sh scripts/fuzz.sh BUILD_DIR SECONDS
# Any crash, hang (over 10 s), leak, sanitizer report or broken check fails the
# run; the input that did it is left in BUILD_DIR as crash-*, timeout-* or oom-*.
set -u
build=$(cd "$1" && pwd)
seconds=$2
source=$(cd "$(dirname "$0")/.." && pwd)
passed=0
failed=0
for target in records settings key_script keyboard_map board_file; do
    corpus="$build/corpus-$target"
    mkdir -p "$corpus"
    log="$build/$target.log"
    # -max_len large enough that a quadratic reader shows up as a timeout.
    if "$build/${target}_fuzz" -max_total_time="$seconds" -max_len=100000 -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/" \
        "$corpus" "$source/fuzz/corpus/$target" >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        echo "fuzz $target: ${runs:-?} inputs in ${seconds} s, no fault"
        passed=$((passed + 1))
    else
        echo "fuzz $target: FAILED, see $log"
        grep -E 'ERROR|runtime error|fuzz check failed|Test unit written' "$log" | head -5
        failed=$((failed + 1))
    fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
