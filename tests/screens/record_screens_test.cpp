// The new-record screens: what they show, which key dismisses them, and what
// they save.
#include "fake_backend.h"
#include "screens/record_screens.h"

#include <gtest/gtest.h>

#include "file_faults.h"
#include "machine/files.h"
#include "screens/records.h"
#include "screens/screens_fixture.h"

namespace {

using screens_test::InTempFolder;
using screens_test::machineWithKeys;
using screens_test::pixel;
using screens_test::programEndOf;

const std::string kKey = "x";

class RecordScreens : public InTempFolder {
protected:
    void SetUp() override {
        // The base class must set up the folder first, since the records file is written into it.
        // The file starts with the fresh records and not with the values set below, so finding
        // those in it later proves that a screen saved them.
        InTempFolder::SetUp();
        writeFile(kRecordsFile, freshRecordsFile());
        g.arcadeHighScore = 400;
        g.simHighScore = 300;
        // Higher than both high scores, so a saved 555 can only have come from the score of the
        // run.
        g.score = 555;
        g.arcadeBestTrick.name = "Back Flips X";
        g.arcadeBestTrick.flips = 2;
        g.arcadeBestTrick.score = 90;
        g.simBestTrick.name = "Front Flips X";
        g.simBestTrick.score = 41;
        // The half is there to be lost: the trick test reads 86.0 back.
        g.simBestTrick.landing = 86.5f;
    }

    // The records the file now holds.
    GameState saved() {
        // A separate state and machine are used so that the values come from the file alone, not
        // from what g still holds in memory.
        GameState back;
        Machine reader(makeHeadlessBackend(), MachineSetup{}, hereFolder());
        EXPECT_FALSE(programEndOf([&] { loadRecords(back, reader); }));
        return back;
    }
};

TEST_F(RecordScreens, BestTrickKeepsBothHighScoresAndSavesTheTrick) {
    auto m = machineWithKeys({{3, kKey}});
    showNewBestTrick(g, *m);
    GameState back = saved();
    EXPECT_EQ(back.arcadeHighScore, 400);
    EXPECT_EQ(back.simHighScore, 300);
    EXPECT_EQ(back.arcadeBestTrick.name, "Back Flips X");
    EXPECT_EQ(back.arcadeBestTrick.score, 90);
    EXPECT_EQ(back.simBestTrick.landing, 86.0f);
    EXPECT_EQ(g.arcadeHighScore, 400);  // memory keeps the loaded values
}

TEST_F(RecordScreens, HighScoreReplacesOnlyTheCurrentModesScore) {
    struct Case {
        int16_t gameMode;
        int32_t arcade, sim;
    };
    // The second case also shows that a save starts from the scores in memory. The first leaves
    // 555 as the Arcade score in the file, but g.arcadeHighScore is still 400, so the next save
    // puts 400 back beside the new Simulation score.
    const Case cases[] = {{0, 555, 300}, {1, 400, 555}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gameMode == 0 ? "Arcade" : "Simulation");
        g.gameMode = c.gameMode;
        auto m = machineWithKeys({{3, kKey}});
        showNewHighScore(g, *m);
        GameState back = saved();
        EXPECT_EQ(back.arcadeHighScore, c.arcade);
        EXPECT_EQ(back.simHighScore, c.sim);
        EXPECT_EQ(back.simBestTrick.name, "Front Flips X");
        EXPECT_EQ(g.arcadeHighScore, 400);
        EXPECT_EQ(g.simHighScore, 300);
    }
}

TEST_F(RecordScreens, BothInARowLeaveBothRecords) {
    g.gameMode = 1;
    auto m = machineWithKeys({{3, kKey}, {6, kKey}});
    // Both screens write the records, so the second save must carry the tricks along with the new
    // score. The keys at retraces 3 and 6 dismiss one screen each, which makes the final tick 6.
    showNewBestTrick(g, *m);
    showNewHighScore(g, *m);
    EXPECT_EQ(m->tick(), 6);
    GameState back = saved();
    EXPECT_EQ(back.arcadeHighScore, 400);
    EXPECT_EQ(back.simHighScore, 555);
    EXPECT_EQ(back.arcadeBestTrick.name, "Back Flips X");
    EXPECT_EQ(back.simBestTrick.score, 41);
}

// Keys held over from play do not dismiss a screen; the one pressed after does.
TEST_F(RecordScreens, WaitForAFreshKey) {
    auto m = machineWithKeys({{5, kKey}});
    // Both keys are waiting before the screen opens. Had either been accepted, the tick would be
    // below 5; had one been left unread, keyWaiting would be true afterwards.
    m->enterKey(" ");
    m->enterKey(keys::extended(keys::kScanLeft));
    showNewHighScore(g, *m);
    EXPECT_EQ(m->tick(), 5);
    EXPECT_FALSE(m->keyWaiting());
}

TEST_F(RecordScreens, ShowTheirTwoLinesOnAClearedPageZero) {
    struct Case {
        void (*show)(GameState&, Machine&, GameEvents*);
        const char* headline;
    };
    // A call through a function pointer cannot use default arguments, so the events pointer that
    // the other tests leave out is passed as nullptr below.
    const Case cases[] = {{showNewBestTrick, "You set a new Best Trick!"},
                          {showNewHighScore, "You set a new High Score!"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headline);
        auto m = machineWithKeys({{2, kKey}});
        // Both pages are filled with colour 9 and page 1 is the one shown, so the screen has to
        // clear page 0 and switch the display to it. Comparing the whole page catches any 9 left
        // around the text.
        m->screen.drawPage = 1;
        m->screen.shownPage = 1;
        fillScreen(m->screen, 9);
        setDrawPage(m->screen, 0);
        fillScreen(m->screen, 9);
        c.show(g, *m, nullptr);
        const Screen& s = m->screen;
        EXPECT_EQ(s.drawPage, 0);
        EXPECT_EQ(s.shownPage, 0);
        auto reference = std::make_unique<Screen>();
        drawText(*reference, kModeReplace, 15, 0, c.headline, 0, 0);
        drawText(*reference, kModeReplace, 15, 0, "Congrats!!!  Press any key...", 0, 15);
        EXPECT_EQ(s.page(0), reference->page(0));
    }
}

TEST_F(RecordScreens, AnUnwritableFileLetsTheGameGoOn) {
    CreatesRefused refused;  // the temporary file cannot be made
    auto m = machineWithKeys({{2, kKey}});
    ::testing::internal::CaptureStderr();
    // The failed save must neither end the program nor damage the old records: the file keeps its
    // fresh contents and stderr names it.
    EXPECT_FALSE(programEndOf([&] { showNewHighScore(g, *m); }));
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(fileBytes(kRecordsFile), freshRecordsFile());
    EXPECT_NE(said.find("bikehigh.sco"), std::string::npos) << said;
}

}  // namespace
