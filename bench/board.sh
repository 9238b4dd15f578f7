#!/bin/sh
# The board's figures (docs/PERFORMANCE.md, "The board"), side by side in one run, from a
# release build, on loopback only; everything it starts it stops:
#   sh bench/board.sh [BUILD_DIR]          (default build/release; make build-release first)
# 1. verifying a run through the sandbox alone (moxyl_board_bench: runSandboxed under each
#    isolation the machine allows, beside a plain `moxyl --verify`, taking turns), and
#    through the server (one verifier, its queue full, each run's clip made too) beside
#    `moxyl --verify` of the same runs alone, one after another: the mean per run;
# 2. runs verified a second with N verifiers (1, 2, 4, ... up to half the cores), each
#    against the queue full at the start;
# 3. GET /api/v1/board, its 99th percentile with wrk: idle, and while a flood of
#    submissions (wrk too) keeps every verifier busy: one as fast as the server answers
#    (a flood of 503s once the queue is full), one paced (every submission stored; the
#    goal's measure), one over more connections than the server has threads;
# 4. where PostgreSQL 15 is installed: two `serve` and three `work` processes on one
#    cluster, each run counted at the end (verified once, its board lines once), and
#    the runs verified a second.
# RUNS=n sets the runs of 1 (default 100); SECONDS_LOAD the length of each wrk (10).
# Needs curl, wrk and sqlite3 (apt-get install curl wrk sqlite3).
set -eu
build=$(cd "${1:-build/release}" && pwd)
moxyl=$build/moxyl
board=$build/moxyl-board
here=$(cd "$(dirname "$0")" && pwd)
replays=$here/../tests/scenario/replays
runs=${RUNS:-100}
load=${SECONDS_LOAD:-10}
for tool in curl wrk sqlite3; do
    command -v $tool >/dev/null || { echo "bench/board.sh: $tool is not installed" >&2; exit 2; }
done
for program in "$board" "$build/moxyl_board_bench"; do
    [ -x "$program" ] || { echo "bench/board.sh: no $program (make build-release)" >&2; exit 2; }
done

work=$(mktemp -d)
chmod 0755 "$work"
pids=""
pgdata=""
pg=/usr/lib/postgresql/15/bin
asOwner=""
if [ "$(id -u)" = 0 ]; then
    asOwner="setpriv --reuid=$(id -u nobody) --regid=$(id -g nobody) --clear-groups"
fi
cleanup() {
    for p in $pids; do kill "$p" 2>/dev/null || true; done
    for p in $pids; do wait "$p" 2>/dev/null || true; done
    [ -n "$pgdata" ] && (cd / && $asOwner "$pg/pg_ctl" -D "$pgdata" -m immediate -w stop >/dev/null 2>&1) || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
cd "$work"

now() { date +%s%N; }
ms() { echo "$1 $2" | awk '{ printf "%.2f", ($2 - $1) / 1e6 }'; }

# A kept best run (676 retraces, as bench/measure.sh plays it): each run of the benchmark
# is that recording with a clock of its own (seconds since midnight: 86,400 of them), so a
# trace of its own.
mkdir -p xdg
XDG_DATA_HOME=$work/xdg "$moxyl" --user-data --init >/dev/null
printf '2\r\n105\r\n' >xdg/moxyl/rqvtpz.ini
XDG_DATA_HOME=$work/xdg "$moxyl" --user-data --headless --script "$replays/arcade_tricks.keys" >/dev/null 2>&1 || true
best=$work/xdg/moxyl/runs/best-arcade-score.keys
"$moxyl" --verify "$best" | grep -q '"verdict":"verified"' || { echo "bench/board.sh: the best run does not verify" >&2; exit 1; }
recording() { sed "s/^clock .*/clock $1/" "$best"; }

# serve NAME ARGS...: a server on a free loopback port; sets $port, adds its pid to $pids.
serve() {
    name=$1
    shift
    mkfifo "$name.out"
    "$board" serve --listen 127.0.0.1:0 --moxyl "$moxyl" --runs-per-minute 1000000 "$@" \
        >"$name.out" 2>>"$name.log" &
    server=$!
    pids="$pids $server"
    exec 3<"$name.out"
    read -r line <&3 || { echo "bench/board.sh: moxyl-board did not start:" >&2; cat "$name.log" >&2; exit 1; }
    # The rest of its standard output is not read.
    cat <&3 >/dev/null &
    exec 3<&-
    rm -f "$name.out"
    port=$(echo "$line" | sed 's/.*127\.0\.0\.1:\([0-9]*\).*/\1/')
}
# stopServer PID: SIGTERM, and wait for it (it finishes the runs under way).
stopServer() {
    kill "$1"
    wait "$1" || true
    pids=$(echo "$pids" | tr ' ' '\n' | grep -vx "$1" | tr '\n' ' ')
}
player() {  # player PORT NAME: a new player's token
    curl -sf -X POST -H 'Content-Type: application/json' -d "{\"name\":\"$2\"}" \
        "http://127.0.0.1:$1/api/v1/players" | sed 's/.*"token":"\([^"]*\)".*/\1/'
}
submitRuns() {  # submitRuns PORT TOKEN FIRST COUNT: runs with clocks FIRST.. (each must be 202)
    i=$3
    while [ "$i" -lt $(($3 + $4)) ]; do
        recording "$i" >"one$3.keys"
        status=$(curl -s -o /dev/null -w '%{http_code}' -H "Authorization: Bearer $2" \
            -H 'Content-Type: text/plain' --data-binary "@one$3.keys" "http://127.0.0.1:$1/api/v1/runs")
        [ "$status" = 202 ] || { echo "bench/board.sh: a submission got $status" >&2; exit 1; }
        i=$((i + 1))
    done
}
waiting() { sqlite3 "file:$1/board.sqlite?mode=ro" "SELECT count(*) FROM runs WHERE state IN ('queued','verifying')"; }
finished() { sqlite3 "file:$1/board.sqlite?mode=ro" "SELECT count(*) FROM runs WHERE state IN ('verified','rejected')"; }
untilDone() {  # untilDone COMMAND...: polls the command until it prints 0
    while [ "$("$@")" != 0 ]; do sleep 0.01; done
}

cores=$(nproc)
half=$((cores / 2))
[ "$half" -ge 1 ] || half=1
echo "machine: $cores cores, $(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo), load $(cut -d' ' -f1-3 /proc/loadavg)"

# A queue of COUNT runs verified by N verifiers: the runs are submitted to a server, which
# is stopped, and a server with N verifiers started on its folder; the time is from that
# start until the queue is empty. Prints "runs milliseconds".
queueRun() {
    folder=$1 n=$2 count=$3 first=$4
    serve "$folder" --data "$folder" --verifiers 1
    token=$(player "$port" "Bench$first")
    submitRuns "$port" "$token" "$first" "$count"
    stopServer "$server"
    before=$(finished "$folder")
    start=$(now)
    serve "$folder" --data "$folder" --verifiers "$n"
    untilDone waiting "$folder"
    end=$(now)
    stopServer "$server"
    echo "$(($(finished "$folder") - before)) $(ms "$start" "$end")"
}

# 1. The sandbox alone, beside a plain verify: the best run, and the whole recording of the
# game it came from.
whole=$(ls "$work"/xdg/moxyl/runs/run-*.keys | head -n 1)
echo "1. verifying a run through the sandbox alone (moxyl_board_bench)"
"$build/moxyl_board_bench" "$moxyl" "$best" "$whole" | sed 's/^/   /'

# Through the server, one verifier, beside the same runs verified alone.
start=$(now)
i=0
while [ $i -lt "$runs" ]; do
    recording $((i + 1)) >alone.keys
    "$moxyl" --verify alone.keys >/dev/null
    i=$((i + 1))
done
alone=$(ms "$start" "$(now)")
set -- $(queueRun one 1 "$runs" 1)
isolation=$(sed -n 's/^moxyl-board: verifiers isolated by \([^;]*\);.*/\1/p; s/^moxyl-board: verifiers \(not isolated[^;]*\);.*/\1/p' one.log | head -n 1)
echo "   through the server ($runs runs of 676 retraces, each verified and clipped), isolation: ${isolation:-see one.log}"
awk -v a="$alone" -v n="$runs" -v q="$1" -v t="$2" 'BEGIN {
    printf "   moxyl --verify alone: %.2f ms a run; through the server (1 verifier, %d runs queued, a clip each): %.2f ms a run; %.2fx\n", a / n, q, t / q, (t / q) / (a / n) }'

# 2. N verifiers, each against a full queue.
echo "2. runs verified a second with N verifiers (goal at least 0.7 N times one)"
n=1
one=""
clock=1000
while :; do
    count=$((runs * n))
    [ "$count" -lt 50 ] && count=50
    set -- $(queueRun "n$n" "$n" "$count" "$clock")
    clock=$((clock + count))
    rate=$(awk -v q="$1" -v t="$2" 'BEGIN { printf "%.1f", q / (t / 1000) }')
    [ -z "$one" ] && one=$rate
    awk -v n="$n" -v r="$rate" -v o="$one" -v q="$1" 'BEGIN {
        printf "   %2d verifier(s): %7.1f runs/s (%d runs), %.2f times one, goal %.1f: %s\n", n, r, q, r / o, 0.7 * n, (r / o >= 0.7 * n) ? "met" : "MISSED" }'
    [ "$n" -ge "$half" ] && break
    n=$((n * 2))
    [ "$n" -gt "$half" ] && n=$half
done

# 3. The board's p99 idle and during a flood of submissions, on the board of step 2.
folder=n1
serve load --data "$folder" --verifiers "$half"
token=$(player "$port" "Flood")
url="http://127.0.0.1:$port/api/v1/board?mode=arcade&kind=score"
curl -sf "$url" | grep -q '"rank":1' || { echo "bench/board.sh: the board has no entries" >&2; exit 1; }
p99() { sed -n 's/^ *99% *//p' "$1"; }
wrk -t2 -c4 -d"${load}s" --latency "$url" >idle.txt
# floodScript FILE OFFSET WRAP [DELAY]: each request a run with a clock of its own, 30,000
# apart per thread from OFFSET, WRAP of them a thread (so that two floods never send the same
# run); with DELAY, each connection waits that many milliseconds before each request.
floodScript() {
    cat >"$1" <<EOF
local f = io.open("$best")
local template = f:read("*a")
f:close()
local threads = 0
function setup(thread)
  threads = threads + 1
  thread:set("base", 30000 * threads + $2)
end
local n = 0
function request()
  n = n + 1
  local body = template:gsub("\nclock [0-9]+", "\nclock " .. (base + n % $3))
  return wrk.format("POST", "/api/v1/runs", {["Authorization"] = "Bearer $token",
    ["Content-Type"] = "text/plain"}, body)
end
local statuses = {}
function response(status)
  statuses[status] = (statuses[status] or 0) + 1
end
EOF
    [ -z "${4:-}" ] || echo "function delay() return $4 end" >>"$1"
}
# duringFlood SCRIPT CONNECTIONS FLOODOUT BOARDOUT: the board read (into BOARDOUT) while wrk
# sends SCRIPT's submissions over CONNECTIONS (its figures into FLOODOUT).
duringFlood() {
    wrk -t2 -c"$2" -d"$((load + 4))s" -s "$1" "http://127.0.0.1:$port/" >"$3" &
    flood=$!
    pids="$pids $flood"
    sleep 2
    wrk -t2 -c4 -d"${load}s" --latency "$url" >"$4"
    wait "$flood" || true
}
floodScript flood.lua 0 14000
before=$(finished "$folder")
duringFlood flood.lua 8 flood.txt busy.txt
after=$(finished "$folder")
# Idle again once the flood's runs are verified, on the board they made longer.
untilDone waiting "$folder"
wrk -t2 -c4 -d"${load}s" --latency "$url" >after.txt
# The same number of submissions a second whatever the server's speed: a server that answers
# faster gets more of a flood that sends each request once the last is answered (and once
# its queue is full, a flood of 503s). Some 600 a second, the rate of the first figures.
floodScript paced.lua 20000 6000 13
storedBefore=$(sqlite3 "file:$folder/board.sqlite?mode=ro" "SELECT count(*) FROM runs")
duringFlood paced.lua 8 paced.txt pacedBoard.txt
pacedStored=$(($(sqlite3 "file:$folder/board.sqlite?mode=ro" "SELECT count(*) FROM runs") - storedBefore))
# A flood over twice as many connections as the server has threads (64): each of its
# connections kept open would hold a thread while the board's connections wait.
floodScript crowd.lua 14000 6000
duringFlood crowd.lua 128 crowd.txt crowded.txt
stopServer "$server"
echo "3. GET /api/v1/board, 99th percentile (wrk -t2 -c4 -d${load}s; $half verifiers)"
echo "   idle: $(p99 idle.txt) ($(sed -n 's/^Requests\/sec: *//p' idle.txt) requests/s)"
echo "   during the flood: $(p99 busy.txt) ($(sed -n 's/^Requests\/sec: *//p' busy.txt) requests/s);" \
    "the flood (wrk -t2 -c8): $(sed -n 's/^Requests\/sec: *//p' flood.txt) submissions/s," \
    "$((after - before)) runs verified meanwhile, $(waiting "$folder") left queued"
echo "   idle again, once the flood's runs are verified ($(sqlite3 "file:$folder/board.sqlite?mode=ro" "SELECT count(*) FROM entries") board lines): $(p99 after.txt) ($(sed -n 's/^Requests\/sec: *//p' after.txt) requests/s)"
echo "   during a flood paced at 13 ms a request on each of 8 connections: $(p99 pacedBoard.txt) ($(sed -n 's/^Requests\/sec: *//p' pacedBoard.txt) requests/s); the flood: $(sed -n 's/^Requests\/sec: *//p' paced.txt) submissions/s, $pacedStored of them stored"
echo "   during a flood over 128 connections: $(p99 crowded.txt) ($(sed -n 's/^Requests\/sec: *//p' crowded.txt) requests/s); the flood: $(sed -n 's/^Requests\/sec: *//p' crowd.txt) requests/s"
# The goal is judged on the paced flood: a flood of submissions that are stored and verified,
# as the first figures' flood was (some 600 a second, the queue never full). The unpaced
# flood sends each request once the last is answered, so its rate is the server's speed:
# once its queue is full (--max-queued) it is a flood of 503s, tens of thousands a second,
# and what it measures is the machine's processors. Both are given, against the idle board
# before the floods and, as long as the floods made it, after.
awk -v i="$(p99 idle.txt)" -v b="$(p99 busy.txt)" -v a="$(p99 after.txt)" -v p="$(p99 pacedBoard.txt)" 'function v(s) { return s ~ /us$/ ? s / 1000 : s ~ /ms$/ ? s + 0 : s * 1000 }
    BEGIN { printf "   the paced flood: %.2fx the idle board before it (goal at most 2x): %s; %.2fx the idle board after it\n", v(p) / v(i), (v(p) / v(i) <= 2) ? "met" : "MISSED", v(p) / v(a)
            printf "   the unpaced flood: %.2fx the idle board before it; %.2fx the idle board after it\n", v(b) / v(i), v(b) / v(a) }'

# 4. Two serve and three work processes on one PostgreSQL cluster.
if [ ! -x "$pg/initdb" ]; then
    echo "4. skipped: PostgreSQL 15 is not installed ($pg/initdb)"
    exit 0
fi
pgdir=$(mktemp -d /tmp/moxyl-pgbench-XXXXXX)
pgdata=$pgdir/data
[ -n "$asOwner" ] && chown "$(id -u nobody):$(id -g nobody)" "$pgdir"
(cd / && $asOwner "$pg/initdb" -D "$pgdata" -U board -A trust -E UTF8 --locale=C -N >"$pgdir/initdb.log" 2>&1)
(cd / && $asOwner "$pg/pg_ctl" -D "$pgdata" -l "$pgdir/server.log" -w -t 60 \
    -o "-k $pgdir -c listen_addresses='' -c max_connections=200" start >"$pgdir/start.log" 2>&1)
db="postgresql:///postgres?host=$pgdir&user=board"
psqlq() { "$pg/psql" -XAtq "$db" -c "$1"; }
pgWaiting() { psqlq "SELECT count(*) FROM runs WHERE state IN ('queued','verifying')"; }
perWorker=$(((half - 2) / 3))
[ "$perWorker" -ge 1 ] || perWorker=1
serve pga --db "$db" --verifiers 1
porta=$port
servera=$server
serve pgb --db "$db" --verifiers 1
portb=$port
token=$(player "$porta" "Shared")
count=$((runs * 3))
# Half the runs to each server, four senders at once; both are stopped, and the two servers and the three
# workers started together against the full queue.
quarter=$((count / 4))
submitRuns "$porta" "$token" 80000 $quarter &
s1=$!
submitRuns "$porta" "$token" $((80000 + quarter)) $quarter &
s2=$!
submitRuns "$portb" "$token" $((80000 + 2 * quarter)) $quarter &
s3=$!
submitRuns "$portb" "$token" $((80000 + 3 * quarter)) $((count - 3 * quarter))
wait $s1 && wait $s2 && wait $s3
stopServer "$servera"
stopServer "$server"
queued=$(pgWaiting)
start=$(now)
serve pga --db "$db" --verifiers 1
serve pgb --db "$db" --verifiers 1
for w in 1 2 3; do
    "$board" work --db "$db" --moxyl "$moxyl" --verifiers "$perWorker" >"work$w.out" 2>"work$w.log" &
    pids="$pids $!"
done
untilDone pgWaiting
end=$(now)
total=$(psqlq "SELECT count(*) FROM runs")
verified=$(psqlq "SELECT count(*) FROM runs WHERE state='verified'")
lines=$(psqlq "SELECT count(*) FROM entries")
digests=$(psqlq "SELECT count(DISTINCT digest) FROM runs WHERE state='verified'")
runsWithLines=$(psqlq "SELECT count(DISTINCT run_id) FROM entries")
retaken=$(psqlq "SELECT count(*) FROM runs WHERE attempts > 1")
echo "4. PostgreSQL: 2 serve (1 verifier each) + 3 work ($perWorker verifier(s) each), $count runs submitted"
awk -v q="$queued" -v t="$(ms "$start" "$end")" 'BEGIN {
    printf "   %d runs queued when the workers started, all done in %.2f s: %.1f runs/s\n", q, t / 1000, q / (t / 1000) }'
echo "   runs $total, verified $verified, $digests traces, board lines $lines on $runsWithLines runs, taken more than once $retaken"
if [ "$total" = "$count" ] && [ "$verified" = "$count" ] && [ "$digests" = "$count" ] && [ "$runsWithLines" = "$count" ]; then
    echo "   every run exactly once: met"
else
    echo "   every run exactly once: MISSED"
fi
