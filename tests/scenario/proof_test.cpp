// Recordings as complete proofs of a game: the code word's effect recorded and followed
// by the replay, and the end of a kept run exactly where the original stopped, so that
// its replay and --watch play the original's passes and no other.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "harness/versions.h"
#include "scenario/harness.h"
#include "scenario/kept_runs.h"
#include "screens/options.h"

namespace {

namespace fs = std::filesystem;

// The recording without its lines that begin with `word` and a blank.
std::string withoutLines(const std::string& recording, const std::string& word) {
    std::istringstream lines(recording);
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with(word + " ")) kept += line + "\n";
    }
    return kept;
}

// A code-word game in Arcade at the fastest speed: its recording says so, and plays as it
// did whatever the command line of the replay says.
class CodeWord : public testing::Test {
protected:
    void SetUp() override {
        folder.write(kSettingsFile, "-1\r\n105\r\n");
        original = folder.run(readBytes(committedReplay("master_fastest")),
                              {"--record", "rec.keys", "plumwaxfrogbin"});
        ASSERT_EQ(original.status, 0) << original.err;
        recording = folder.read("rec.keys");
    }

    GameFolder folder;
    GameRun original;
    std::string recording;
};

TEST_F(CodeWord, ARecordingWithItReplaysWithoutTheWordAsTheSameGame) {
    // It begins with what made it and the rules it plays under.
    EXPECT_TRUE(recording.starts_with(std::string("program ") + kProgramVersion + "\nrules " +
                                      std::to_string(kRulesVersion) + "\n"))
        << recording.substr(0, 200);
    EXPECT_NE(recording.find("\nmaster 1\n"), std::string::npos) << recording.substr(0, 200);
    GameRun replayed = folder.run(recording);
    ASSERT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_EQ(replayed.trace.size(), original.trace.size());
    EXPECT_TRUE(replayed.trace == original.trace) << "the replay without the word is another game";
    EXPECT_EQ(replayed.trace.back()["masterMode"], 1);
}

TEST_F(CodeWord, AnOlderRecordingWithoutTheLinePlaysAsTheCommandLineSays) {
    const std::string older = withoutLines(recording, "master");
    GameRun without = folder.run(older);
    ASSERT_EQ(without.status, 0) << without.err;
    EXPECT_EQ(without.trace.back()["masterMode"], 0);
    EXPECT_NE(without.trace.size(), original.trace.size());
    GameRun with = folder.run(older, {"plumwaxfrogbin"});
    ASSERT_EQ(with.status, 0) << with.err;
    EXPECT_TRUE(with.trace == original.trace);
}

TEST_F(CodeWord, AGameWithoutItRecordsSoAndTheWordOnTheReplaysCommandLineChangesNothing) {
    GameRun plain =
        folder.run(readBytes(committedReplay("master_fastest")), {"--record", "plain.keys"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    const std::string plainRecording = folder.read("plain.keys");
    EXPECT_NE(plainRecording.find("\nmaster 0\n"), std::string::npos);
    GameRun replayed = folder.run(plainRecording, {"plumwaxfrogbin"});
    ASSERT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_TRUE(replayed.trace == plain.trace);
    EXPECT_EQ(replayed.trace.back()["masterMode"], 0);
}

TEST_F(KeptRuns, ACodeWordGameIsKeptWithTheWordsEffectAndWatchedAsItWent) {
    playInUserData("master_fastest", "-1\r\n105\r\n", "played.jsonl", "plumwaxfrogbin");
    EXPECT_NE(keptRun().find("\nmaster 1\n"), std::string::npos);
    Outcome watched = run("--headless --watch last --trace watched.jsonl");
    ASSERT_EQ(watched.status, 0) << watched.err;
    EXPECT_TRUE(trace("watched.jsonl") == trace("played.jsonl"));
    // Each best run it kept says so too.
    for (const auto& e : fs::directory_iterator(data / "runs")) {
        if (!e.path().filename().string().starts_with("best-")) continue;
        EXPECT_NE(readBytes(e.path().string()).find("\nmaster 1\n"), std::string::npos) << e.path();
    }
}

// Where the kept run says it ends: at a stop by the tick limit, the tick it stopped at,
// whether or not a pass began there; at Escape one past the last tick, as at a restart
// (a best run), so that the last pass is played whole.
struct EndCase {
    const char* name;
    const char* keys;
    const char* limit;    // --max-ticks, "" for none
    const char* lastEnd;  // the "end" of the original's last pass
    const char* end;      // the kept run's end, "" for one past the last pass's tick
};

void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

class ExactEnds : public KeptRuns, public testing::WithParamInterface<EndCase> {};

TEST_P(ExactEnds, TheKeptRunsReplayAndWatchPlayTheOriginalsPassesAndNoMore) {
    const EndCase& c = GetParam();
    std::string args =
        "--user-data --headless --script " + script("play.keys", c.keys) + " --trace played.jsonl";
    if (*c.limit) args += std::string(" --max-ticks ") + c.limit;
    Outcome played = run(args);
    ASSERT_EQ(played.status, 0) << played.err;
    std::vector<nlohmann::json> original = trace("played.jsonl");
    ASSERT_FALSE(original.empty());
    EXPECT_EQ(original.back()["end"], c.lastEnd);

    const std::string kept = keptRun();
    const int64_t lastTick = original.back()["tick"];
    std::string end = kept.substr(kept.rfind("\nend ") + 5);
    EXPECT_EQ(end, (*c.end ? std::string(c.end) : std::to_string(lastTick + 1)) + "\n");

    Outcome watched = run("--headless --watch last --trace watched.jsonl");
    ASSERT_EQ(watched.status, 0) << watched.err;
    std::vector<nlohmann::json> watchedTrace = trace("watched.jsonl");
    EXPECT_EQ(watchedTrace.size(), original.size());
    EXPECT_TRUE(watchedTrace == original);

    Outcome replayed =
        run("--headless --script " + script("kept.keys", kept) + " --trace replayed.jsonl");
    ASSERT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_EQ(trace("replayed.jsonl").size(), original.size());
}

INSTANTIATE_TEST_SUITE_P(
    Stops, ExactEnds,
    testing::Values(
        // A pass begins at tick 1002, where the limit stops the game.
        EndCase{"MaxTicksAtAPassStart", "seed 1\nclock 1000\nt2 enter\nt300 space\n", "1002",
                "swap", "1002"},
        // The script's own limit, 3,600 ticks after its last key.
        EndCase{"ScriptLimit", "seed 1\nclock 1000\nt2 enter\nt300 space\n", "", "swap", "3900"},
        EndCase{"Escape", "seed 1\nclock 1000\nt2 enter\nt300 space\nt700 esc\n", "", "escape",
                ""}));

}  // namespace
