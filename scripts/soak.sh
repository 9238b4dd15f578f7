#!/bin/sh
# Plays FRAMES passes of the monkey soak (tests/soak) in SHARDS processes at once,
# each with its own seed, and fails if any shard finds a fault.
#   sh scripts/soak.sh TEST_BINARY FRAMES SHARDS
set -u
binary=$1
frames=$2
shards=$3
each=$(( (frames + shards - 1) / shards ))
logs=$(mktemp -d)
pids=""
shard=1
while [ "$shard" -le "$shards" ]; do
    MOXYL_SOAK_FRAMES=$each MOXYL_SOAK_SEED=$shard "$binary" --gtest_filter='Soak.*' \
        >"$logs/$shard.log" 2>&1 &
    pids="$pids $!"
    shard=$((shard + 1))
done
failed=0
for pid in $pids; do wait "$pid" || failed=$((failed + 1)); done
passed=0
shard=1
while [ "$shard" -le "$shards" ]; do
    if grep -q '^\[  PASSED  \] 1 test' "$logs/$shard.log"; then
        passed=$((passed + 1))
        grep '^soak:' "$logs/$shard.log" | sed "s/^soak:/soak shard $shard (seed $shard):/"
    else
        echo "soak shard $shard (seed $shard) FAILED:"
        grep -v '^\[ ' "$logs/$shard.log" | head -20
    fi
    shard=$((shard + 1))
done
rm -rf "$logs"
echo "soak: $passed passed, $((shards - passed)) failed"
[ "$passed" -eq "$shards" ] && [ "$failed" -eq 0 ]
