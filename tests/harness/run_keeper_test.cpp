// The run keeper's pieces: its setting, and telling which records a save set.
#include "harness/run_keeper.h"

#include <gtest/gtest.h>

#include <fstream>

#include "fake_backend.h"
#include "scratch_folder.h"
#include "screens/records.h"

namespace {

// Each row drives one run of RunsKept: the bytes of the setting file, the count readRunsKept must
// return, and a fragment its warning must contain. A null text creates no file at all, which is
// not the same as an empty file. An empty warning demands silence, so a row that expects a
// complaint has to carry a fragment of it.
struct KeptSetting {
    const char* text;  // nullptr: no file
    int keep;
    const char* warning;  // "" for none
};

// gtest picks this up by argument-dependent lookup when it names a failing row. The null check is
// needed because streaming a null char pointer is undefined.
void PrintTo(const KeptSetting& k, std::ostream* os) {
    *os << '"' << (k.text ? k.text : "(none)") << '"';
}

class RunsKept : public testing::TestWithParam<KeptSetting> {};

TEST_P(RunsKept, ReadsTheSettingOrFallsBackWithAWarning) {
    ScratchFolder folder("runs-kept");
    std::string path = (folder.path() / "runs.txt").string();
    // Binary mode keeps "\r\n" as two bytes on each platform. The temporary stream closes at the
    // end of the statement, so the text is on disk before it is read.
    if (GetParam().text) std::ofstream(path, std::ios::binary) << GetParam().text;
    std::string warning;
    EXPECT_EQ(readRunsKept(path, warning), GetParam().keep);
    if (GetParam().warning[0] == '\0') {
        EXPECT_EQ(warning, "");
    } else {
        EXPECT_NE(warning.find(GetParam().warning), std::string::npos) << warning;
        EXPECT_EQ(warning.rfind(path, 0), 0u) << warning;  // names the file
    }
    // A missing setting is written with the default, for the player to find.
    if (!GetParam().text) EXPECT_EQ(readRunsKept(path, warning), kDefaultRunsKept);
    if (!GetParam().text) EXPECT_NE(readBytes(path).find("keep 20\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RunsKept,
    testing::Values(KeptSetting{nullptr, 20, ""}, KeptSetting{"keep 5\n", 5, ""},
                    KeptSetting{"# a comment\r\n\r\nkeep 0  # none\r\n", 0, ""},
                    KeptSetting{"keep 10000", 10000, ""},
                    KeptSetting{"keep 10001\n", 20, ":1: expected 'keep N'"},
                    KeptSetting{"\nkeep -1\n", 20, ":2: expected 'keep N'"},
                    KeptSetting{"keep\n", 20, "expected 'keep N'"},
                    KeptSetting{"keeper 5\n", 20, "expected 'keep N'"},
                    KeptSetting{"keep 5 runs\n", 20, "expected 'keep N'"}));

// The records file as the record screens save it, from a state of the test's making.
std::string savedRecords(const GameState& g, int32_t arcadeHigh, int32_t simHigh) {
    // The folder must outlive the return expression, which reads the file before the locals are
    // destroyed.
    ScratchFolder folder("records", ScratchFolder::Enter::yes);
    FakeMachine m;
    GameState copy = g;
    saveRecords(copy, *m.machine, arcadeHigh, simHigh);
    return readBytes(kRecordsFile);
}

TEST(NewRecords, TellsEachModesScoreAndTrickApart) {
    GameState g;
    // Each comparison starts from this same fresh file, so no case sees records set by another.
    const std::string fresh = freshRecordsFile();
    NewRecords none = newRecordsBetween(fresh, savedRecords(g, 0, 0));
    EXPECT_FALSE(none.arcadeScore || none.arcadeTrick || none.simScore || none.simTrick);

    NewRecords arcade = newRecordsBetween(fresh, savedRecords(g, 140, 0));
    EXPECT_TRUE(arcade.arcadeScore);
    EXPECT_FALSE(arcade.arcadeTrick || arcade.simScore || arcade.simTrick);

    // Only the score and landing change here, while the later case changes only a name; either is
    // enough to count as a new trick.
    GameState trick;
    trick.simBestTrick.score = 12;
    trick.simBestTrick.landing = 87.5f;
    NewRecords sim = newRecordsBetween(fresh, savedRecords(trick, 0, 99));
    EXPECT_TRUE(sim.simScore && sim.simTrick);
    EXPECT_FALSE(sim.arcadeScore || sim.arcadeTrick);

    GameState named;
    named.arcadeBestTrick.name = "Back Flips X";
    NewRecords byName = newRecordsBetween(fresh, savedRecords(named, 0, 0));
    EXPECT_TRUE(byName.arcadeTrick);
    EXPECT_FALSE(byName.simTrick);

    // A file that cannot be read sets nothing.
    NewRecords broken = newRecordsBetween(fresh, "\"");
    EXPECT_FALSE(broken.arcadeScore || broken.arcadeTrick || broken.simScore || broken.simTrick);
}

}  // namespace
