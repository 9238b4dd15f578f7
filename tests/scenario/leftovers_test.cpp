// No leftovers: what the program writes beside its final names goes when a signal ends
// it, and what a SIGKILL left goes at the next start once it is a minute old, while a
// younger one (another copy still at work) and anything not of the game's own patterns
// stay.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "scenario/harness.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A long game: a key far ahead keeps it going for about two million retraces.
constexpr const char* kLongGame = "seed 1\nclock 1000\nt2 enter\nt300 space\nt2000000 space\n";

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool anyNameStartsWith(const fs::path& folder, const std::string& start) {
    for (const std::string& name : namesIn(folder)) {
        if (name.starts_with(start)) return true;
    }
    return false;
}

// Sets a file's (or folder's) time `seconds` into the past.
void age(const fs::path& path, int seconds) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(seconds));
}

class Leftovers : public testing::Test {
protected:
    void SetUp() override {
        for (const char* sub : {"start", "tmp", "xdg"}) fs::create_directories(root / sub);
        for (const char* where : {"--init", "--init --user-data"}) {
            Outcome init =
                runIn(start.string(), "env XDG_DATA_HOME=" + shellQuote((root / "xdg").string()) +
                                          " " + shellQuote(MOXYL_BINARY) + " " + where);
            ASSERT_EQ(init.status, 0) << init.err;
        }
        std::ofstream(start / "long.keys") << kLongGame;
    }

    // Starts moxyl in the start folder with every signal at its default action (as a
    // terminal's foreground program has them), the test's own TMPDIR and user data
    // folder, and no core file.
    pid_t spawn(const std::vector<std::string>& args) {
        std::string command =
            "cd " + shellQuote(start.string()) +
            " && ulimit -c 0 && exec env TMPDIR=" + shellQuote((root / "tmp").string()) +
            " XDG_DATA_HOME=" + shellQuote((root / "xdg").string()) + " " +
            shellQuote(MOXYL_BINARY);
        for (const std::string& a : args) command += " " + shellQuote(a);
        command += " >out.txt 2>err.txt";
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        sigset_t all, none;
        sigfillset(&all);
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attr, &all);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, &attr, const_cast<char**>(argv), environ),
                  0);
        posix_spawnattr_destroy(&attr);
        return pid;
    }

    // Waits (up to a minute) until `ready` holds while the program still runs.
    static bool waitFor(pid_t pid, const std::function<bool()>& ready) {
        for (int i = 0; i < 6000; ++i) {
            if (ready()) return true;
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    static int waitStatus(pid_t pid) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        return status;
    }

    Outcome startOnce() {
        return runIn(start.string(), "env TMPDIR=" + shellQuote((root / "tmp").string()) +
                                         " XDG_DATA_HOME=" + shellQuote((root / "xdg").string()) +
                                         " " + shellQuote(MOXYL_BINARY) +
                                         " --headless --max-ticks 1");
    }

    ScratchFolder folder{"leftovers"};
    const fs::path& root = folder.path();
    fs::path start = root / "start";
    fs::path runs = root / "xdg" / "moxyl" / "runs";
};

// --- Signals ----------------------------------------------------------------------------

struct SignalCase {
    int signal;
    const char* name;
};

void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << c.name;
}

class LeftoversOnSignal : public Leftovers, public testing::WithParamInterface<SignalCase> {};

// A clip half written, in a game kept in runs/: the signal takes the clip's temporary
// file, ends the program as it would have, and leaves the run's file whole.
TEST_P(LeftoversOnSignal, AClipUnderWayIsRemovedAndTheRunFileIsNeverEmpty) {
    const pid_t pid = spawn(
        {"--headless", "--user-data", "--script", "long.keys", "--clip", "t10-t1900000:c.gif"});
    ASSERT_TRUE(waitFor(pid, [&] { return anyNameStartsWith(start, "c.gif."); }))
        << readBytes((start / "err.txt").string());
    ASSERT_EQ(::kill(pid, GetParam().signal), 0);
    const int status = waitStatus(pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), GetParam().signal);
    EXPECT_FALSE(anyNameStartsWith(start, "c.gif")) << testing::PrintToString(namesIn(start));
    // The run's file holds at least its first lines; nothing of a save is left beside it.
    std::vector<std::string> kept = namesIn(runs);
    ASSERT_EQ(kept.size(), 1u) << testing::PrintToString(kept);
    EXPECT_TRUE(kept[0].starts_with("run-") && kept[0].ends_with(".keys")) << kept[0];
    EXPECT_NE(readBytes((runs / kept[0]).string()).find("seed 1\nclock 1000\n"), std::string::npos);
}

// Watching plays in memory: a signal finds nothing of it in the temporary folder.
TEST_P(LeftoversOnSignal, WatchingLeavesNothingInTheTemporaryFolder) {
    const pid_t pid = spawn({"--headless", "--watch", "long.keys", "--trace", "watched.jsonl"});
    ASSERT_TRUE(waitFor(pid, [&] {
        std::error_code ec;
        return fs::file_size(start / "watched.jsonl", ec) > 100000;
    })) << readBytes((start / "err.txt").string());
    ASSERT_EQ(::kill(pid, GetParam().signal), 0);
    const int status = waitStatus(pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), GetParam().signal);
    EXPECT_TRUE(fs::is_empty(root / "tmp")) << testing::PrintToString(namesIn(root / "tmp"));
}

INSTANTIATE_TEST_SUITE_P(
    Signals, LeftoversOnSignal,
    testing::Values(SignalCase{SIGINT, "SIGINT"}, SignalCase{SIGTERM, "SIGTERM"},
                    SignalCase{SIGHUP, "SIGHUP"}, SignalCase{SIGQUIT, "SIGQUIT"}),
    [](const testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

// --- The next start ------------------------------------------------------------------------

// What only SIGKILL leaves: the next start keeps it while it may be another live copy's,
// and removes it once it is a minute old.
TEST_F(Leftovers, AKilledClipsFileGoesAtTheNextStartOnceAMinuteOld) {
    const pid_t pid =
        spawn({"--headless", "--script", "long.keys", "--clip", "t10-t1900000:c.gif"});
    ASSERT_TRUE(waitFor(pid, [&] {
        for (const std::string& name : namesIn(start)) {
            std::error_code ec;
            if (name.starts_with("c.gif.") && fs::file_size(start / name, ec) > 1000) return true;
        }
        return false;
    })) << readBytes((start / "err.txt").string());
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    waitStatus(pid);
    std::string left;
    for (const std::string& name : namesIn(start)) {
        if (name.starts_with("c.gif.")) left = name;
    }
    ASSERT_NE(left, "") << "SIGKILL left nothing to remove";

    Outcome young = startOnce();
    ASSERT_EQ(young.status, 0) << young.err;
    EXPECT_TRUE(fs::exists(start / left)) << "a file of a minute's age or less is another copy's";

    age(start / left, 61);
    Outcome old = startOnce();
    ASSERT_EQ(old.status, 0) << old.err;
    EXPECT_FALSE(fs::exists(start / left));
}

// Only the game's own names, only plain files of the user's, only when stale: each row
// is an entry made a few minutes old, and whether the next start removes it.
struct StaleCase {
    const char* where;  // "start", "tmp" or "runs"
    const char* name;
    const char* kind;  // "gif", "empty", "text", "link", "folder", "replay", "replay+"
    bool removed;
};

void PrintTo(const StaleCase& c, std::ostream* os) {
    *os << c.where << "/" << c.name << " " << c.kind;
}

class StaleEntries : public Leftovers, public testing::WithParamInterface<StaleCase> {};

TEST_P(StaleEntries, OnlyTheGamesOwnAreRemoved) {
    const StaleCase& c = GetParam();
    const fs::path in = std::string(c.where) == "start" ? start
                        : std::string(c.where) == "tmp" ? root / "tmp"
                                                        : runs;
    fs::create_directories(in);
    const fs::path entry = in / c.name;
    const std::string kind = c.kind;
    const fs::path outside = root / "elsewhere.gif";
    std::ofstream(outside) << "GIF89a...";
    if (kind == "gif") std::ofstream(entry) << "GIF89a half a clip";
    if (kind == "empty") std::ofstream(entry) << "";
    if (kind == "text") std::ofstream(entry) << "the player's notes";
    if (kind == "link") fs::create_symlink(outside, entry);
    if (kind == "folder") fs::create_directory(entry);
    if (kind.starts_with("replay")) {
        fs::create_directory(entry);
        std::ofstream(entry / "bikehigh.sco") << "records";
        std::ofstream(entry / "rqvtpz.ini.tmp-Ab12Cd") << "settings";
        if (kind == "replay+") std::ofstream(entry / "notes.txt") << "not the game's";
        for (const auto& e : fs::directory_iterator(entry)) age(e.path(), 300);
    }
    if (kind != "link") age(entry, 300);
    age(outside, 300);

    Outcome r = startOnce();
    ASSERT_EQ(r.status, 0) << r.err;
    std::error_code ec;
    EXPECT_EQ(!fs::exists(fs::symlink_status(entry, ec)), c.removed);
    EXPECT_TRUE(fs::exists(outside)) << "a link was followed";
}

INSTANTIATE_TEST_SUITE_P(
    Entries, StaleEntries,
    testing::Values(StaleCase{"start", "c.gif.Ab12Cd", "gif", true},
                    StaleCase{"start", "c.gif.Ab12Cd", "empty", true},
                    StaleCase{"start", "c.gif.Ab12Cd", "text", false},
                    StaleCase{"start", "c.gif.Ab12Cd", "link", false},
                    StaleCase{"start", "c.gif.Ab12Cd", "folder", false},
                    StaleCase{"start", "c.gif.Ab12", "gif", false},
                    StaleCase{"start", "c.png.Ab12Cd", "gif", false},
                    StaleCase{"start", "bikehigh.sco.tmp-Ab12Cd", "text", true},
                    StaleCase{"tmp", "c.gif.Ab12Cd", "gif", false},
                    StaleCase{"tmp", "moxyl-replay-Ab12Cd", "replay", true},
                    StaleCase{"tmp", "moxyl-replay-Ab12Cd", "replay+", false},
                    StaleCase{"tmp", "moxyl-replay-Ab12", "replay", false},
                    StaleCase{"tmp", "moxyl-replay-Ab12Cd", "link", false},
                    StaleCase{"runs", "best-arcade-score.keys.tmp-Ab12Cd", "text", true},
                    StaleCase{"runs", "run-20270101-120000-01.keys", "empty", false}));

}  // namespace
