#!/bin/sh
# The figures of the README's Performance section, from a release build:
#   sh bench/measure.sh [BUILD_DIR]        (default build/release; make build-release first)
# 1. a long scripted game headless: passes per second, with and without the trace;
# 2. a ride in a real window under a virtual display for 25 s at 60 Hz,
#    at the fastest speed (a new frame every retrace) and at the default speed,
#    and the title screen: processor time as a share of one core, each in a
#    window at a whole multiple, full screen on a 1920 x 1080 display, and in a
#    window resized to 1000 x 750; and for comparison the fastest ride through
#    SDL's own software renderer, and the floor under all of them: an SDL window
#    that only reads its events and sends an 8 x 8 square each retrace
#    (bench/floor/window_floor.cpp, built here), and each line's share above the floor's
#    in points of a core; each also over steady play alone, 5 s to 20 s into the run
#    (all the program's threads as the kernel counts them, to the nanosecond), which
#    leaves out the start that a 25 s run counts. RUNS=3 gives the median of three of each;
#    ONLY=pattern plays only the window lines below that match it; a run that
#    fails is reported and counts in no median;
# 3. peak memory (largest resident set) of each run;
# 4. moxyl --verify of a short best run (some 700 retraces) beside the program's start
#    alone (--headless --max-ticks 1): the mean of 50 of each.
# Needs Xvfb, xdotool, pgrep and /usr/bin/time for step 2 (apt-get install xvfb xdotool
# procps time).
set -eu
# The game's own choice of how to draw the window, unless a run below asks otherwise.
unset SDL_RENDER_DRIVER
moxyl=$(cd "${1:-build/release}" && pwd)/moxyl
replays=$(cd "$(dirname "$0")/../tests/scenario/replays" && pwd)
floor=$(cd "$(dirname "$0")/floor" && pwd)/window_floor.cpp
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Keys at every fourth retrace for 200,000 retraces (about 55 minutes of play):
# Enter to start and for turbo, the air keys, the arrows on the options screen;
# any key gets past a crash or a record screen.
awk 'BEGIN {
    print "seed 777"; print "clock 36000"
    n = split("space b h space v q g n space m b enter space q right down", k, " ")
    for (t = 1; t < 200000; t += 4) print "t" t " " k[int(t / 4) % n + 1]
}' >long.keys

# Riding without tricks: Enter starts, and the bike takes every ramp and lands.
printf 'seed 777\nclock 36000\nt30 enter\nt1600 space\n' >ride.keys
# Sitting on the title and options screen, which pulses its colours every pass.
printf 'seed 777\nclock 36000\nt5000 enter\n' >title.keys

fresh() {
    rm -f bikehigh.sco rqvtpz.ini
    "$moxyl" --init >/dev/null
    printf '%s\r\n105\r\n' "$1" >rqvtpz.ini
}

seconds() { sed -n 's/.*Elapsed (wall clock) time.*): //p' "$1" | awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }'; }
cpu() { awk '/User time/ { u = $NF } /System time/ { s = $NF } END { print u + s }' "$1"; }
rss() { sed -n 's/.*Maximum resident set size (kbytes): //p' "$1"; }

fresh -1
/usr/bin/time -v "$moxyl" --headless --script long.keys --trace trace.jsonl 2>traced.time >/dev/null || true
passes=$(wc -l <trace.jsonl)
ticks=$(tail -n 1 trace.jsonl | sed 's/.*"tick":\([0-9]*\).*/\1/')
fresh -1
/usr/bin/time -v "$moxyl" --headless --script long.keys 2>plain.time >/dev/null || true
echo "headless, fastest speed: $passes passes ($ticks retraces) of a scripted game"
awk -v p="$passes" -v t="$(seconds plain.time)" -v c="$(cpu plain.time)" \
    -v tt="$(seconds traced.time)" -v ct="$(cpu traced.time)" 'BEGIN {
    printf "  without the trace: %.2f s, %.0f passes/s (%.2f s of processor time: %.0f passes/s)\n", t, p / t, c, p / c
    printf "  with the trace:    %.2f s, %.0f passes/s (%.2f s of processor time: %.0f passes/s)\n", tt, p / tt, ct, p / ct }'
echo "  peak memory: $(rss plain.time) KiB without the trace, $(rss traced.time) KiB with it"

# The best run a game of tricks keeps for its score (runs/best-arcade-score.keys, 676
# retraces), verified 50 times, beside 50 starts of the program that stop at once.
meanMs() {  # the mean wall time of 50 runs of "$@", in milliseconds
    start=$(date +%s%N)
    n=0
    while [ $n -lt 50 ]; do "$@" >/dev/null 2>&1 || true; n=$((n + 1)); done
    echo $((($(date +%s%N) - start) / 50000)) | awk '{ printf "%.2f", $1 / 1000 }'
}
mkdir -p xdg
XDG_DATA_HOME=$work/xdg "$moxyl" --user-data --init >/dev/null
printf '2\r\n105\r\n' >xdg/moxyl/rqvtpz.ini
XDG_DATA_HOME=$work/xdg "$moxyl" --user-data --headless --script "$replays/arcade_tricks.keys" >/dev/null 2>&1 || true
best=xdg/moxyl/runs/best-arcade-score.keys
fresh -1
verified=$(meanMs "$moxyl" --verify "$best")
started=$(meanMs "$moxyl" --headless --max-ticks 1)
awk -v v="$verified" -v s="$started" -v ticks="$("$moxyl" --verify "$best" 2>/dev/null | sed 's/.*"ticks":\([0-9]*\).*/\1/')" 'BEGIN {
    printf "--verify of a best run of %d retraces: %.2f ms; the start alone (--headless --max-ticks 1): %.2f ms; %.2fx\n", ticks, v, s, v / s }'

# One run in a window on a virtual display of $screen: the game as it chooses to draw,
# or with SDL_RENDER_DRIVER=$renderer; $size "fullscreen" starts it full screen
# (--fullscreen; a virtual display has no window manager), "WxH" resizes the window to
# that size once it is open; $what "floor" plays the floor program instead of the game.
# Leaves /usr/bin/time's report in window.time.
windowRun() {
    speed=$1 what=$2 screen=$3 size=$4 renderer=$5
    fresh "$speed"
    full=
    [ "$size" = fullscreen ] && full=--fullscreen
    resize=
    case $size in *x*) resize=$(echo "$size" | tr x ' ') ;; esac
    program="\"$moxyl\" --script $what.keys --max-ticks 1500 $full"
    [ "$what" = floor ] && program="./window_floor 25"
    # A display of its own, which Xvfb picks and names on descriptor 3: a number chosen
    # by looking for lock files (xvfb-run -a) may be one that a test's display holds
    # without one, and the game would play there.
    rm -f display.txt
    cat >window.sh <<EOS
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 ${screen}x24 3>display.txt 2>xvfb.txt &
xvfb=\$!
n=0; while [ ! -s display.txt ] && [ \$n -lt 200 ]; do sleep 0.05; n=\$((n + 1)); done
export DISPLAY=:\$(cat display.txt)
/usr/bin/time -v $program 2>window.time >/dev/null &
pid=\$!
# The processor time of all the program's threads (nanoseconds, as the kernel counts them),
# 5 s and 20 s into its 25: the cost of steady play, its start left out.
ran() { cat /proc/\$1/task/*/schedstat 2>/dev/null | awk '{ s += \$1 } END { print s + 0 }'; }
(
    sleep 5
    child=\$(pgrep -P \$pid | head -n 1)
    [ -n "\$child" ] || exit 0
    a=\$(ran \$child); ta=\$(date +%s%N)
    sleep 15
    b=\$(ran \$child); tb=\$(date +%s%N)
    [ -d /proc/\$child ] && echo "\$a \$ta \$b \$tb" >steady.txt
) &
sampler=\$!
# A game that never opens its window (it failed, or the display did) is not waited for.
${resize:+timeout 30 xdotool search --sync --name 'MOXYL II' windowsize $resize >/dev/null || echo resize >failed.txt}
wait \$pid
wait \$sampler
kill \$xvfb; wait \$xvfb
EOS
    rm -f failed.txt steady.txt
    env ${renderer:+SDL_RENDER_DRIVER=$renderer} sh window.sh || true
    status=$(sed -n 's/.*Exit status: //p' window.time)
    [ "${status:-none}" = 0 ] || echo "status ${status:-none}" >>failed.txt
}

# The median of $runs runs of each line; the lines of one round are played one after
# another, so that the machine's speed of the moment weighs on all of them alike.
runs=${RUNS:-1}
if command -v Xvfb >/dev/null; then
    # speed, key script, screen, size ("-": as the game chooses), SDL_RENDER_DRIVER ("-": none)
    lines="-1 ride 1280x1024 - -
2 ride 1280x1024 - -
2 title 1280x1024 - -
-1 ride 1920x1080 fullscreen -
2 ride 1920x1080 fullscreen -
2 title 1920x1080 fullscreen -
-1 ride 1280x1024 1000x750 -
2 ride 1280x1024 1000x750 -
2 title 1280x1024 1000x750 -
-1 ride 1280x1024 - software
- floor 1280x1024 - -"
    # ONLY=pattern keeps the lines that match it (grep -E), for a quicker look at a few.
    [ -n "${ONLY:-}" ] && lines=$(echo "$lines" | grep -E -- "$ONLY" || true)
    if echo "$lines" | grep -q floor &&
        ! c++ -O2 -std=c++20 "$floor" -o window_floor $(pkg-config --cflags --libs sdl2); then
        echo "the floor program did not build: its line is left out"
        lines=$(echo "$lines" | grep -v floor || true)
    fi
    if [ -z "$lines" ]; then
        echo "no window line to play"
        exit 0
    fi
    round=1
    while [ "$round" -le "$runs" ]; do
        n=0
        echo "$lines" | while read -r speed what screen size renderer; do
            n=$((n + 1))
            [ "$renderer" = - ] && renderer=
            windowRun "$speed" "$what" "$screen" "$size" "$renderer"
            if [ -s failed.txt ]; then
                # A run that failed says so and counts in no median.
                echo "window line $n, round $round, failed: $(tr '\n' ' ' <failed.txt)"
                sed -n '/Command being timed/q; s/^/  /p' window.time | head -n 3
                continue
            fi
            sleeps=$(sed -n 's/.*Voluntary context switches: //p' window.time)
            steady=$(awk '{ printf "%.6f", ($3 - $1) / ($4 - $2) }' steady.txt 2>/dev/null || true)
            echo "$n $(cpu window.time) $(seconds window.time) $(rss window.time) $sleeps ${steady:--}" >>window.results
        done
        round=$((round + 1))
    done
    touch window.results  # none, when every run failed
    # The floor's median share of a core, which each line is also given above.
    floorLine=$(echo "$lines" | grep -n floor | cut -d: -f1)
    median() { sort -n | awk '{ a[NR] = $1 } END { if (NR > 0) print a[int((NR + 1) / 2)] }'; }
    floorShare=$(awk -v n="${floorLine:-0}" '$1 == n { print $2 / $3 }' window.results | median)
    # The same of steady play, 5 s to 20 s into each run.
    floorSteady=$(awk -v n="${floorLine:-0}" '$1 == n && $6 != "-" { print $6 }' window.results | median)
    n=0
    echo "$lines" | while read -r speed what screen size renderer; do
        n=$((n + 1))
        label="$what at speed $speed on $screen"
        [ "$what" = floor ] && label="the floor, an SDL window that does next to nothing, on $screen"
        [ "$size" = fullscreen ] && label="$label, full screen"
        case $size in *x*) label="$label, window resized to $size" ;; esac
        [ "$renderer" != - ] && label="$label (SDL_RENDER_DRIVER=$renderer)"
        steady=$(awk -v n="$n" '$1 == n && $6 != "-" { print $6 }' window.results | median)
        # The run of the median share of a core.
        awk -v n="$n" '$1 == n { print $2 / $3, $2, $3, $4, $5 }' window.results | sort -n |
            awk -v label="$label" -v floor="$floorShare" -v steady="$steady" -v floorSteady="$floorSteady" \
                -v isFloor="$([ "$what" = floor ] && echo 1)" '{ a[NR] = $0 } END {
            if (NR == 0) { printf "window, %s: no run finished\n", label; exit }
            split(a[int((NR + 1) / 2)], m, " ")
            above = floor == "" || isFloor ? "" : sprintf("; %+.2f points of a core above the floor", 100 * (m[1] - floor))
            printf "window, %s: %.1f s, %.2f s of processor time: %.1f%% of one core (median of %d)%s; peak memory %d KiB; %d sleeps\n", label, m[3], m[2], 100 * m[1], NR, above, m[4], m[5]
            if (steady != "") {
                aboveSteady = floorSteady == "" || isFloor ? "" : sprintf(", %+.2f points above the floor", 100 * (steady - floorSteady))
                printf "  steady, 5 s to 20 s into the run: %.2f%% of one core%s\n", 100 * steady, aboveSteady
            } }'
    done
else
    echo "no Xvfb: the window was not measured"
fi
