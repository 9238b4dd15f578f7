/*
 * Runs the game binary as a child process through the shell, inside a folder the caller supplies,
 * and hands back what it left there. Output goes through files: each run redirects stdout and
 * stderr into the folder and reads them back after the process ends, so a later run in the same
 * folder overwrites them. Headless runs also parse the trace, one JSON object per line, while
 * hand-played runs drive a real window on a virtual display.
 */
#include "scenario/harness.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

// Inside single quotes the shell takes every character literally except the quote itself, so each
// one closes the string, adds an escaped quote and reopens it: a'b becomes 'a'\''b'.
std::string shellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Returns shell text to paste at the head of a script. It leaves the server's process id in $xvfb,
// which the script must kill, and waits at most 200 × 0.05 s, about 10 s, for the display number.
std::string virtualDisplay(const std::string& screen) {
    // Xvfb picks a free display itself and names it on descriptor 3, so that tests running
    // side by side never reach for the same one. By default a server that its last client
    // leaves starts afresh, refusing whoever connects meanwhile: a game slow to start (under
    // the sanitizers) while a script looks for its window again and again.
    return "Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 " + screen +
           "x24 3>display.txt 2>xvfb.txt & xvfb=$!\n"
           "n=0; while [ ! -s display.txt ] && [ $n -lt 200 ]; do sleep 0.05; n=$((n + 1)); done\n"
           "export DISPLAY=:$(cat display.txt)\n";
}

Outcome runIn(const std::string& folder, const std::string& command) {
    int raw = std::system(
        ("cd " + shellQuote(folder) + " && " + command + " >out.txt 2>err.txt").c_str());
    Outcome r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = readBytes(folder + "/out.txt");
    r.err = readBytes(folder + "/err.txt");
    return r;
}

GameFolder::GameFolder(bool init) {
    if (init) {
        std::string command =
            "cd " + shellQuote(dir_) + " && " + shellQuote(MOXYL_BINARY) + " --init >/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
}

std::string GameFolder::read(const std::string& name) const {
    return readBytes(path(name));
}

void GameFolder::write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
}

// An empty script writes no play.keys and passes no --script, which leaves the caller free to name
// its own script in args.
GameRun GameFolder::run(const std::string& script, const std::vector<std::string>& args) {
    std::string command = "cd " + shellQuote(dir_) + " && " + shellQuote(MOXYL_BINARY) +
                          " --headless --trace trace.jsonl";
    if (!script.empty()) {
        write("play.keys", script);
        command += " --script play.keys";
    }
    for (const std::string& a : args) command += " " + shellQuote(a);
    command += " >stdout.txt 2>stderr.txt";
    // A trace from an earlier run must go first, or a run that stops before writing one would seem
    // to have passes.
    fs::remove(path("trace.jsonl"));
    int raw = std::system(command.c_str());
    GameRun result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = read("stdout.txt");
    result.err = read("stderr.txt");
    std::istringstream lines(read("trace.jsonl"));
    for (std::string line; std::getline(lines, line);) {
        result.trace.push_back(nlohmann::json::parse(line));
    }
    return result;
}

// The index counts from 0, and -1 means no pass matched; at() throws if a pass lacks the key.
int firstPass(const std::vector<nlohmann::json>& trace, const std::string& key,
              const nlohmann::json& value, std::size_t from) {
    for (std::size_t i = from; i < trace.size(); ++i) {
        if (trace[i].at(key) == value) return static_cast<int>(i);
    }
    return -1;
}

std::vector<std::string> recordedKeys(const std::string& recording) {
    std::istringstream in(recording);
    std::vector<std::string> keys;
    for (std::string line; std::getline(in, line);) {
        // "t20 enter" yields "enter"; lines starting with f, seed or clock are skipped.
        if (!line.empty() && line[0] == 't') keys.push_back(line.substr(line.find(' ') + 1));
    }
    return keys;
}

// Compares the trace files byte for byte, so the folder must already hold played.keys and the
// trace.jsonl of that same game.
void expectReplaysToTheSameGame(const GameFolder& played) {
    GameFolder again;
    again.write("played.keys", played.read("played.keys"));
    GameRun replayed = again.run("", {"--script", "played.keys"});
    ASSERT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_EQ(again.read("trace.jsonl"), played.read("trace.jsonl"));
}

// Both before and keys are spliced in as shell code, not quoted: before runs once DISPLAY is set
// but ahead of the game, and keys may use $game, $pid, lines and fail. The script exits with the
// game's own status, or 1 through fail.
HandPlay playByHand(const GameFolder& folder, const std::string& args, const std::string& keys,
                    const std::string& before) {
    const std::string script = "set -u\n" + virtualDisplay("1024x768") + before + "\n" +
                               "SDL_AUDIODRIVER=dummy " + shellQuote(MOXYL_BINARY) + " " + args +
                               R"( >stdout.txt 2>stderr.txt &
pid=$!
fail() { echo "$1" >failed.txt; kill $pid; kill $xvfb; exit 1; }
lines() { wc -l <trace.jsonl 2>/dev/null || echo 0; }
game=$(timeout 20 xdotool search --sync --name 'MOXYL II' | head -1)
[ -n "$game" ] || fail "no window"
xdotool windowfocus --sync $game
)" + keys + R"(
n=0; while kill -0 $pid 2>/dev/null && [ $n -lt 200 ]; do sleep 0.05; n=$((n + 1)); done
kill -0 $pid 2>/dev/null && fail "the game did not end"
wait $pid; status=$?
kill $xvfb; wait $xvfb
exit $status
)";
    folder.write("hand.sh", script);
    const int raw = std::system(("cd " + shellQuote(folder.path(".")) + " && sh hand.sh").c_str());
    HandPlay played;
    played.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    if (played.status != 0) {
        played.why =
            folder.read("failed.txt") + folder.read("stderr.txt") + folder.read("xvfb.txt");
    }
    return played;
}
