// The pause in a real window on a virtual display (Xvfb), driven by xdotool as a player
// would: the Pause key, and the window losing the keyboard to another. While paused the
// game's tick stands still and the program sleeps; the window shows the notice; the
// press that goes on and the Pause key never reach the game; play goes on where it was.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "scenario/harness.h"

namespace {

// A game played by hand. Each step writes "name value" lines to marks.txt: the trace's length, the
// program's processor time in clock ticks, and the number of the clock's ticks a second. `settle`
// waits until the trace has stood still for 0.3 s (at most 10 s): the pause has taken hold, or
// never does. A virtual display of its own for the script that follows; everything started is
// stopped at the end, whatever happens.
const std::string kDisplay = R"(set -u
fail() { echo "$1" >failed.txt; exit 1; }
stop() { for p in "$@"; do [ -n "$p" ] && kill "$p" 2>/dev/null; done; return 0; }
pid= logo= xvfb=
trap 'stop "$pid" "$logo" "$xvfb"' EXIT
)" + virtualDisplay("1024x768");

const std::string kPlay =
    kDisplay +
    R"("$MOXYL" --trace trace.jsonl --record played.keys --max-ticks 20000 >stdout.txt 2>stderr.txt &
pid=$!
lines() { wc -l <trace.jsonl 2>/dev/null || echo 0; }
cpu() { awk '{ print $14 + $15 }' /proc/$pid/stat; }
mark() { echo "$1 $2" >>marks.txt; }
grow() {  # waits until the trace is $1 lines longer than $2 (at most 10 s)
  n=0; while [ $(lines) -lt $(($2 + $1)) ] && [ $n -lt 200 ]; do sleep 0.05; n=$((n + 1)); done
}
settle() {
  last=-1 still=0 n=0
  while [ $still -lt 3 ] && [ $n -lt 100 ]; do
    now=$(lines); if [ $now -eq $last ]; then still=$((still + 1)); else still=0; fi
    last=$now; sleep 0.1; n=$((n + 1))
  done
}
paused() {  # the trace and the processor time over half a second of pause
  settle; mark "$1-from" $(lines); c=$(cpu); sleep 0.5
  mark "$1-to" $(lines); mark "$1-cpu" $(($(cpu) - c))
}
mark hz $(getconf CLK_TCK)
game=$(timeout 20 xdotool search --sync --name 'MOXYL II' | head -1)
[ -n "$game" ] || fail "no window"
xdotool windowfocus --sync $game
xdotool key Return; grow 10 0
[ $(lines) -ge 10 ] || fail "the game did not start"

xdotool key Pause; paused key
xwd -silent -id $game >paused.xwd
xdotool key space; grow 5 $(lines)
mark key-on $(lines)
xwd -silent -id $game >resumed.xwd

xlogo -geometry 100x100+900+600 & logo=$!
other=$(timeout 20 xdotool search --sync --name xlogo | head -1)
xdotool windowfocus --sync $other; paused focus
# Back in the window the game stays paused until a key.
xdotool windowfocus --sync $game; sleep 0.3; mark back $(lines)
xdotool key x; grow 5 $(lines)
mark focus-on $(lines)

xdotool key Escape
wait $pid; status=$?; pid=
exit $status
)";

std::map<std::string, long> readMarks(const std::string& text) {
    std::map<std::string, long> marks;
    std::istringstream in(text);
    std::string name;
    long value = 0;
    while (in >> name >> value) marks[name] = value;
    return marks;
}

// Runs `script` in the folder with MOXYL set to the program; true when it ends with 0.
bool play(GameFolder& folder, const std::string& script) {
    if (std::system("{ command -v Xvfb && command -v xwd && command -v xdotool && "
                    "command -v xlogo; } >/dev/null") != 0) {
        ADD_FAILURE() << "Xvfb, xwd, xdotool and xlogo are needed: scripts/install-deps.sh "
                         "installs them";
        return false;
    }
    folder.write("play.sh", script);
    const std::string command = "cd " + shellQuote(folder.path(".")) +
                                " && MOXYL=" + shellQuote(MOXYL_BINARY) + " sh play.sh";
    int raw = std::system(command.c_str());
    bool ended = WIFEXITED(raw) && WEXITSTATUS(raw) == 0;
    EXPECT_TRUE(ended) << folder.read("failed.txt") << folder.read("stderr.txt")
                       << folder.read("xvfb.txt");
    return ended;
}

TEST(PauseInAWindow, StopsTheTickAndSleepsUntilTheGameGoesOn) {
    GameFolder folder;
    ASSERT_TRUE(play(folder, kPlay));

    std::map<std::string, long> m = readMarks(folder.read("marks.txt"));
    for (const char* pause : {"key", "focus"}) {
        const std::string p = pause;
        ASSERT_TRUE(m.contains(p + "-to")) << folder.read("marks.txt");
        EXPECT_EQ(m[p + "-to"], m[p + "-from"]) << p << ": passes were played while paused";
        // Asleep, not spinning: well under a fifth of a core.
        EXPECT_LT(m[p + "-cpu"], m["hz"] / 10) << p << ": processor ticks in half a second";
    }
    EXPECT_EQ(m["back"], m["focus-to"]) << "back in the window, the game went on by itself";
    EXPECT_GE(m["key-on"], m["key-to"] + 5) << "the game did not go on after Pause";
    EXPECT_GE(m["focus-on"], m["back"] + 5) << "the game did not go on after a key";

    // The tick never moved while paused: no pass took more retraces than a pass takes.
    std::istringstream trace(folder.read("trace.jsonl"));
    long lastTick = 0, lastFrame = 0, passes = 0;
    for (std::string line; std::getline(trace, line);) {
        nlohmann::json pass = nlohmann::json::parse(line);
        long tick = pass.at("tick"), frame = pass.at("frame");
        EXPECT_EQ(frame, lastFrame + 1);
        if (passes > 0) EXPECT_LE(tick - lastTick, 6) << "pass " << frame;
        lastTick = tick;
        lastFrame = frame;
        ++passes;
    }
    EXPECT_GE(passes, m["focus-on"]);

    // Only the game's own keys were played: not Pause, nor the keys that went on.
    std::istringstream played(folder.read("played.keys"));
    std::vector<std::string> keys;
    for (std::string line; std::getline(played, line);) {
        if (line[0] == 't') keys.push_back(line.substr(line.find(' ') + 1));
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"enter", "esc"})) << folder.read("played.keys");

    // The window showed the notice over the game: its frame, light grey, at its corners;
    // and once the game went on, the game's picture again.
    for (const char* name : {"paused.xwd", "resumed.xwd"}) {
        SCOPED_TRACE(name);
        const std::string dump = folder.read(name);
        ASSERT_GT(dump.size(), 100u);
        auto field = [&](std::size_t n) {
            uint32_t v = 0;
            for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(dump[n * 4 + i]);
            return v;
        };
        const std::size_t start = field(0) + field(19) * 12, perLine = field(12);
        ASSERT_EQ(field(4), 800u);
        ASSERT_EQ(field(11), 32u);
        auto grey = [&](int x, int y) {
            std::size_t at =
                start + static_cast<std::size_t>(y) * perLine + static_cast<std::size_t>(x) * 4;
            return static_cast<uint8_t>(dump[at]) == 0xAA &&
                   static_cast<uint8_t>(dump[at + 1]) == 0xAA &&
                   static_cast<uint8_t>(dump[at + 2]) == 0xAA;
        };
        // "Paused - press any key to go on", 31 characters at twice the font's size.
        const bool frame = grey(136, 274) && grey(663, 274) && grey(136, 325) && grey(663, 325);
        if (std::string(name) == "paused.xwd") {
            EXPECT_TRUE(frame) << "no notice in the paused window";
            EXPECT_FALSE(grey(135, 273) || grey(664, 326));
        } else {
            EXPECT_FALSE(frame) << "the notice stayed in the window after the game went on";
        }
    }
}

// A script's keys are fixed to their ticks: Pause and another window do nothing to it,
// and it ends at its tick limit by itself.
TEST(PauseInAWindow, NeverPausesAScript) {
    GameFolder folder;
    folder.write("play.keys", "seed 1\nclock 43200\nt20 enter\n");
    ASSERT_TRUE(play(folder, kDisplay + R"(
"$MOXYL" --script play.keys --trace trace.jsonl --max-ticks 90 >stdout.txt 2>stderr.txt &
pid=$!
game=$(timeout 20 xdotool search --sync --name 'MOXYL II' | head -1)
[ -n "$game" ] || fail "no window"
xdotool windowfocus --sync $game
xdotool key Pause
xlogo & logo=$!
other=$(timeout 20 xdotool search --sync --name xlogo | head -1)
xdotool windowfocus --sync $other
n=0; while kill -0 $pid 2>/dev/null && [ $n -lt 200 ]; do sleep 0.05; n=$((n + 1)); done
kill -0 $pid 2>/dev/null && fail "the script stood still"
wait $pid; status=$?; pid=
exit $status
)"));
    EXPECT_NE(folder.read("stderr.txt").find("stopped after 90 retraces"), std::string::npos)
        << folder.read("stderr.txt");
}

}  // namespace
