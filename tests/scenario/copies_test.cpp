// Several copies of the game in one user data folder, and the files a run must leave alone:
// a record another copy saves while this one plays survives this one's save, the run keeper
// keeps only its own game's best runs, outputs never name a data file, a recording that
// carries its files plays in a copy of them, and a doubtful runs.txt deletes nothing.
//
// A copy held at a seam is the game's own code in this test's process, on the user data
// folder, and at its seam (its crash, before its record screens) the real program runs to
// its end as the other copy: no sleeps, no timing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "formats/records_file.h"
#include "formats/settings_file.h"
#include "game/program.h"
#include "harness/key_script.h"
#include "harness/recorded_files.h"
#include "harness/recorder.h"
#include "harness/run_keeper.h"
#include "harness/watcher_in_front.h"
#include "platform/headless_backend.h"
#include "scenario/harness.h"

namespace {

namespace fs = std::filesystem;

std::string replay(const std::string& name) {
    return std::string(MOXYL_SOURCE_DIR) + "/tests/scenario/replays/" + name + ".keys";
}

// Back flips taken too far: the bike lands upside down at 0 points, and a 0-point run
// equals a high score of 0, so the high score screen comes (a faithful rule) and saves.
const std::string kCrashAtZero =
    "seed 1\nclock 43200\nt20 enter\nf5-12 space\nf16-19 b\nf20-23 h\nf24 g\n"
    "t300 x\nt420 x\nt480 x\nt560 esc\n";

// Stands in front of the run keeper and runs `atCrash` when the game crashes: the moment
// this copy has loaded its records and not yet saved any.
class CrashSeam final : public WatcherInFront {
public:
    CrashSeam(RunKeeper& keeper, std::function<void()> atCrash)
        : WatcherInFront(keeper, keeper), atCrash_(std::move(atCrash)) {}
    void crashed(const Machine& m, const Crash& crash) override {
        if (atCrash_) std::exchange(atCrash_, nullptr)();
        WatcherInFront::crashed(m, crash);
    }

private:
    std::function<void()> atCrash_;
};

class Copies : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root / "start");
        ASSERT_EQ(run("--user-data --init").status, 0);
    }

    // The real program, started in the start folder with the test's user data folder.
    Outcome run(const std::string& args) {
        return runIn((root / "start").string(),
                     "env XDG_DATA_HOME=" + shellQuote((root / "xdg").string()) + " " +
                         shellQuote(MOXYL_BINARY) + " " + args);
    }

    // This copy: the game with its run keeper, on the user data folder, as --user-data
    // plays it; `atCrash` runs at its first crash.
    void playHeld(const std::string& script, std::function<void()> atCrash) {
        std::string error;
        std::optional<KeyScript> keys = parseKeyScript(script, "held", error);
        ASSERT_TRUE(keys) << error;
        MachineSetup setup;
        setup.firstSeed = keys->seed;
        setup.startTimeOfDay = keys->clock.value_or(0);
        RecorderSetup harness;
        harness.script = keys->keys;
        harness.scripted = true;
        DataFolder folder = DataFolder::onDisk(data.string());
        Recorder recorder(std::move(harness), setup);
        RunKeeper keeper(recorder, data.string(), RunsKept{}, setup, dataFilesIn(folder));
        CrashSeam seam(keeper, std::move(atCrash));
        Machine machine(makeHeadlessBackend(), setup, std::move(folder));
        recorder.attach(machine, &seam);
        EXPECT_EQ(recorder.finish(runToEnd(machine, "", &seam)), 0);
        keeper.finish(machine);
    }

    Records records() const {
        RecordsReading r = readRecordsFile(readBytes((data / kRecordsFile).string()));
        EXPECT_TRUE(r.records) << "the records file no longer reads";
        return r.records.value_or(Records{});
    }

    std::string runsListing() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(data / "runs")) {
            names.push_back(e.path().filename().string() + " " + readBytes(e.path().string()));
        }
        std::sort(names.begin(), names.end());
        std::string all;
        for (const std::string& n : names) all += n + "\n";
        return all;
    }

    ScratchFolder folder{"copies"};
    const fs::path& root = folder.path();
    fs::path data = root / "xdg" / "moxyl";
};

TEST_F(Copies, ARecordAnotherCopySavesWhileThisOnePlaysSurvivesItsSave) {
    Records before;
    Records other;
    playHeld(kCrashAtZero, [&] {
        before = records();
        Outcome b = run("--user-data --headless --script " + shellQuote(replay("arcade_tricks")));
        ASSERT_EQ(b.status, 0) << b.err;
        other = records();
    });
    EXPECT_EQ(before.arcadeHighScore, 0);
    ASSERT_GT(other.arcadeHighScore, 0) << "the other copy set no high score";
    // This copy's 0 equalled the high score it loaded and was saved; the other copy's
    // score and best trick stand.
    const Records after = records();
    EXPECT_EQ(after.arcadeHighScore, other.arcadeHighScore);
    EXPECT_EQ(after.arcadeBestTrick, other.arcadeBestTrick);
    EXPECT_EQ(after.simHighScore, other.simHighScore);
}

TEST_F(Copies, EachCopyKeepsOnlyTheBestRunsOfTheRecordsItsOwnGameSet) {
    std::string theirs;
    playHeld(kCrashAtZero, [&] {
        Outcome b = run("--user-data --headless --script " + shellQuote(replay("arcade_tricks")));
        ASSERT_EQ(b.status, 0) << b.err;
        theirs = runsListing();
    });
    const std::string score = readBytes((data / "runs" / "best-arcade-score.keys").string());
    const std::string trick = readBytes((data / "runs" / "best-arcade-trick.keys").string());
    // The other copy's runs, as it left them: arcade_tricks starts at clock 50000, this
    // copy at 43200.
    EXPECT_NE(score.find("\nclock 50000\n"), std::string::npos) << score.substr(0, 60);
    EXPECT_NE(trick.find("\nclock 50000\n"), std::string::npos) << trick.substr(0, 60);
    EXPECT_NE(theirs.find("best-arcade-score.keys " + score), std::string::npos);
    EXPECT_FALSE(fs::exists(data / "runs" / "best-sim-score.keys"));
}

TEST_F(Copies, ARecordOfItsOwnIsKeptBesideTheOtherCopysRecordOfAnotherMode) {
    // This copy plays Simulation and sets its high score; the other copy, meanwhile, sets
    // the Arcade records.
    std::ofstream(data / kSettingsFile, std::ios::binary) << "2\r\n146\r\n";
    Records other;
    playHeld(kCrashAtZero, [&] {
        std::ofstream(data / kSettingsFile, std::ios::binary) << "2\r\n105\r\n";
        Outcome b = run("--user-data --headless --script " + shellQuote(replay("arcade_tricks")));
        ASSERT_EQ(b.status, 0) << b.err;
        other = records();
    });
    const Records after = records();
    EXPECT_EQ(after.arcadeHighScore, other.arcadeHighScore);
    EXPECT_EQ(after.arcadeBestTrick, other.arcadeBestTrick);
    EXPECT_NE(readBytes((data / "runs" / "best-arcade-score.keys").string()).find("\nclock 50000\n"),
              std::string::npos);
    // The Simulation high score of 0 equalled the one loaded: nothing raised, no run kept.
    EXPECT_FALSE(fs::exists(data / "runs" / "best-sim-score.keys"));
}

// --- Outputs that name a file a run reads or saves ----------------------------------

struct Aimed {
    const char* name;
    const char* args;    // with {user} for the user data folder
    const char* guards;  // the file the message names, with {user}
    const char* link = nullptr;  // made first in the start folder: a link to the user's records
};

void PrintTo(const Aimed& a, std::ostream* os) { *os << a.name; }

class OutputAimedAtAData : public Copies, public testing::WithParamInterface<Aimed> {};

std::string withUser(std::string text, const std::string& user) {
    for (std::size_t at; (at = text.find("{user}")) != std::string::npos;) {
        text.replace(at, 6, user);
    }
    return text;
}

TEST_P(OutputAimedAtAData, IsRefusedWithStatus2AndTouchesNothing) {
    // A kept run to watch, and a game of the start folder's own.
    ASSERT_EQ(run("--user-data --headless --script " + shellQuote(replay("arcade_tricks"))).status,
              0);
    ASSERT_EQ(run("--init").status, 0);
    std::ofstream(root / "start" / "short.keys") << "seed 3\nclock 43200\nt20 enter\nf10 esc\n";
    std::ofstream(data / "runs.txt") << "keep 20\n";
    if (GetParam().link) fs::create_symlink(data / kRecordsFile, root / "start" / GetParam().link);
    auto snapshot = [&] {
        std::string all;
        for (const fs::path& dir : {data, root / "start"}) {
            for (const char* name : {kRecordsFile, kSettingsFile, "runs.txt"}) {
                all += readBytes((dir / name).string()) + "|";
            }
        }
        return all + runsListing();
    };
    const std::string before = snapshot();
    Outcome r = run(withUser(GetParam().args, data.string()));
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(withUser(GetParam().guards, data.string())), std::string::npos) << r.err;
    EXPECT_EQ(snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, OutputAimedAtAData,
    testing::Values(
        Aimed{"WatchRecordingOverTheUsersRecords",
              "--headless --watch last --record {user}/bikehigh.sco", "({user}/bikehigh.sco)"},
        Aimed{"WatchTraceOverTheUsersSettings",
              "--headless --watch last --trace {user}/rqvtpz.ini", "({user}/rqvtpz.ini)"},
        Aimed{"UserDataRecordingOverTheStartFoldersRecords",
              "--headless --user-data --script short.keys --record bikehigh.sco",
              "(bikehigh.sco)"},
        Aimed{"ClipThroughALinkToTheUsersRecords",
              "--headless --script short.keys --clip t1-t9:clip.gif", "({user}/bikehigh.sco)",
              "clip.gif"},
        Aimed{"TraceOverTheWatchedRun",
              "--headless --watch best-arcade-score --trace {user}/runs/best-arcade-score.keys",
              "the recording this run plays"},
        Aimed{"ShotThroughALinkToTheUsersRecords",
              "--headless --user-data --script short.keys --shot t5:shot.png",
              "({user}/bikehigh.sco)", "shot.png"},
        Aimed{"TraceOverTheUsersRunsSettingByAnotherPath",
              "--headless --script short.keys --trace {user}/runs/../runs.txt",
              "({user}/runs.txt)"}),
    [](const testing::TestParamInfo<Aimed>& info) { return std::string(info.param.name); });

// --- A recording played with --script ---------------------------------------------

std::vector<nlohmann::json> traceOf(const fs::path& path) {
    std::vector<nlohmann::json> trace;
    std::istringstream lines(readBytes(path.string()));
    for (std::string line; std::getline(lines, line);) trace.push_back(nlohmann::json::parse(line));
    return trace;
}

TEST_F(Copies, ARecordingThatCarriesItsFilesPlaysInACopyOfThemAndWritesNothingOfThePlayers) {
    ASSERT_EQ(run("--user-data --headless --script " + shellQuote(replay("arcade_tricks")) +
                  " --trace played.jsonl")
                  .status,
              0);
    std::vector<fs::path> runs;
    for (const auto& e : fs::directory_iterator(data / "runs")) {
        if (e.path().filename().string().starts_with("run-")) runs.push_back(e.path());
    }
    ASSERT_EQ(runs.size(), 1u);
    // The player goes on: other settings, other records.
    std::ofstream(data / kSettingsFile, std::ios::binary) << "0\r\n146\r\n";
    Records mine;
    mine.arcadeHighScore = 900;
    mine.simHighScore = 740;
    std::ofstream(data / kRecordsFile, std::ios::binary) << recordsFileText(mine);
    const std::string before = readBytes((data / kSettingsFile).string()) + "|" +
                               readBytes((data / kRecordsFile).string()) + "|" + runsListing();

    Outcome again = run("--user-data --headless --script " + shellQuote(runs[0].string()) +
                        " --trace again.jsonl --clip t100-t400:again.gif");
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(traceOf(root / "start" / "again.jsonl"), traceOf(root / "start" / "played.jsonl"))
        << "the recording played another game";
    EXPECT_TRUE(fs::exists(root / "start" / "again.gif"));
    EXPECT_EQ(readBytes((data / kSettingsFile).string()) + "|" +
                  readBytes((data / kRecordsFile).string()) + "|" + runsListing(),
              before);
}

// --- A runs.txt the game cannot be sure of ---------------------------------------------

struct Doubt {
    const char* name;
    std::string text;
};

void PrintTo(const Doubt& d, std::ostream* os) { *os << d.name; }

class DoubtfulRunsSetting : public Copies, public testing::WithParamInterface<Doubt> {};

TEST_P(DoubtfulRunsSetting, DeletesNoRecordingAndSaysOnceWhy) {
    fs::create_directories(data / "runs");
    for (int i = 0; i < 30; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "run-20260101-0000%02d-01.keys", i);
        std::ofstream(data / "runs" / name) << "seed " << i << "\nclock 0\nt5 esc\n";
    }
    std::ofstream(data / "runs.txt", std::ios::binary) << GetParam().text;
    std::ofstream(root / "start" / "short.keys") << "seed 3\nclock 43200\nt20 enter\nf10 esc\n";
    Outcome r = run("--user-data --headless --script short.keys");
    ASSERT_EQ(r.status, 0) << r.err;
    std::size_t kept = 0;
    for (const auto& e : fs::directory_iterator(data / "runs")) {
        kept += e.path().filename().string().starts_with("run-") ? 1 : 0;
    }
    EXPECT_EQ(kept, 31u) << "the 30 kept and this game's";
    std::size_t lines = 0;
    for (char c : r.err) lines += c == '\n' ? 1 : 0;
    EXPECT_EQ(lines, 1u) << r.err;  // the warning, once
    EXPECT_NE(r.err.find("runs.txt"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("no recording in runs/ is deleted"), std::string::npos) << r.err;
    EXPECT_EQ(readBytes((data / "runs.txt").string()), GetParam().text) << "runs.txt was rewritten";
}

INSTANTIATE_TEST_SUITE_P(
    Settings, DoubtfulRunsSetting,
    testing::Values(Doubt{"OverTheLimit", "keep 10001\n"}, Doubt{"Capitals", "KEEP 500\n"},
                    Doubt{"Tab", "keep\t500\n"}, Doubt{"Plus", "keep +5\n"},
                    Doubt{"Hexadecimal", "keep 0x10\n"},
                    Doubt{"Junk", std::string(5 << 20, '#') + "keep 2\n"}),
    [](const testing::TestParamInfo<Doubt>& info) { return std::string(info.param.name); });

}  // namespace
