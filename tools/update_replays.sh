#!/bin/sh
# Writes the expected traces of the recorded games in tests/scenario/replays anew,
# after an intended change of the game's rules: every pass that is a multiple of 10, and the last.
# It prints each whole trace's SHA-256, for the digests of the new rules version in
# tests/scenario/replay_test.cpp (raise kRulesVersion in src/harness/versions.h).
# Usage: tools/update_replays.sh path/to/moxyl
set -e
moxyl=$(realpath "${1:?usage: $0 path/to/moxyl}")
here=$(cd "$(dirname "$0")/.." && pwd)
replays="$here/tests/scenario/replays"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
update() {  # name settings [args...]
    name=$1; settings=$2; shift 2
    rm -f "$work"/*
    (cd "$work" && "$moxyl" --init >/dev/null && printf "%b" "$settings" > rqvtpz.ini &&
     "$moxyl" --headless --script "$replays/$name.keys" --trace trace.jsonl "$@" 2>/dev/null)
    python3 - "$work/trace.jsonl" "$replays/$name.expected" <<'PY'
import hashlib, sys
whole = open(sys.argv[1], "rb").read()
lines = whole.decode("latin-1").splitlines()
keep = [l for i, l in enumerate(lines, 1) if i % 10 == 0 or i == len(lines)]
open(sys.argv[2], "w", encoding="latin-1").write("\n".join(keep) + "\n")
print(sys.argv[2], len(keep), "passes of", len(lines), "digest", hashlib.sha256(whole).hexdigest())
PY
}
update arcade_tricks '2\r\n105\r\n'
update simulation_tricks '0\r\n146\r\n'
update master_fastest '-1\r\n105\r\n' plumwaxfrogbin
