// Landing evaluation: the wait for the ground, normalisation, crash and
// missed-trick bounds, the good landing's bonuses and score, and the clearing.
#include "game/frame_loop.h"
#include "ride/landing.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/headless_backend.h"
#include "ride_support.h"
#include "scratch_folder.h"
#include "screens/records.h"
#include "scripted_machine.h"

using ride_test::Chance;
using ride_test::seedFor;

namespace {

// A bike touching down level in Arcade, seated, with 100 trick points.
GameState touchingDown(int16_t mode = 0) {
    // A jump timer of -2 means falling, and a height of zero or more means the ground is reached;
    // negative heights are above it. No spin, roll or pose is set, so a test that wants the 100
    // points to count must add something, or the landing is judged lame.
    GameState g;
    g.gameMode = mode;
    g.jumpTimer = -2;
    g.height = 0.5f;
    g.trackPos = 1500;
    g.rampHeight = 150;
    g.speed = 30;
    g.trickPoints = 100;
    g.drawPage = 1;
    g.shownPage = 0;
    return g;
}

// Fixture for landings that do not end in a crash, so no keys are scripted. Tests fix the random
// draws first, then call landingStep once through land().
class RideLanding : public ::testing::Test {
protected:
    // The draws of the landing come out as asked.
    void chances(std::initializer_list<Chance> wanted) { m.seedRandom(seedFor(wanted)); }
    // The screen has a draw page of its own, which must match the game's before the step: the
    // missed-trick test expects the words on page 1.
    void land(GameState& g) {
        setDrawPage(m.screen, g.drawPage);
        landingStep(g, m);
    }
    Machine m{makeHeadlessBackend(), MachineSetup{}, DataFolder::inMemory()};
};

// A timer other than -2 leaves the step before any random draw, even at height 0 or far above the
// ground. While falling above the ground, the one draw for a point is made and nothing else
// happens. The -0.01 row pins the ground at zero.
TEST_F(RideLanding, WaitsForAFallingBikeToReachTheGround) {
    struct Case {
        int16_t jumpTimer;
        float height;
        int draws;
    } cases[] = {{-1, 0, 0}, {12, -300, 0}, {-2, -10, 1}, {-2, -0.01f, 1}};
    for (const Case& c : cases) {
        // Seeding also starts the draw count over, so each case counts its own draws.
        m.seedRandom(1);
        GameState g = touchingDown();
        g.jumpTimer = c.jumpTimer;
        g.height = c.height;
        g.messageLine2 = "Combo!";
        land(g);
        EXPECT_EQ(m.draws(), c.draws) << c.jumpTimer << " " << c.height;
        // A finished landing sets the timer to -1, so an unchanged value shows that the step
        // stopped early.
        EXPECT_EQ(g.jumpTimer, c.jumpTimer) << "no landing yet";
        EXPECT_EQ(g.messageLine2, "Combo!");
        EXPECT_EQ(g.rideOutFrames, 0);
    }
}

// The draw comes before the landing is scored, so a point won on the touchdown frame is counted in
// the trick: 100 + 1 = 101.
TEST_F(RideLanding, FallingFramesEarnAPointOneTimeInFifteen) {
    for (bool hit : {true, false}) {
        chances({{15, hit}});
        GameState g = touchingDown();
        g.height = -50;
        land(g);
        EXPECT_EQ(g.trickPoints, hit ? 101 : 100);
    }
    // On the landing frame too, before the points are scored.
    chances({{15, true}});
    GameState g = touchingDown();
    g.spinFacing = 1;  // not lame
    land(g);
    EXPECT_EQ(g.lastTrickPoints, 101);
}

// Pitch has three zones. Above 90 and below 280 is a crash, the strips from there to 75 and to 300
// are a missed trick, and 75 and 300 themselves are still good. In mode 1 a good landing loses 2
// per cent for each degree off level, so 75 gives 100 - 150 = -50, and 300, which is 60 off, gives
// -20.
TEST_F(RideLanding, BoundsOfCrashMissedAndGood) {
    // None of these crashes; the crash side of each bound is tested with the crash screen.
    struct Case {
        const char* what;
        float pitch, roll, spinStep;
        bool missed;
        float percent;  // in Simulation
    } cases[] = {
        {"pitch 90", 90, 0, 0, true, 0},
        {"pitch 280", 280, 0, 0, true, 0},
        {"pitch 76", 76, 0, 0, true, 0},
        {"pitch 299", 299, 0, 0, true, 0},
        {"pitch 75", 75, 0, 0, false, -50},
        {"pitch 300", 300, 0, 0, false, -20},
        {"roll 50", 0, 50, 0, false, 100},
        {"roll 310", 0, 310, 0, false, 100},
        {"spin step 4", 0, 0, 4, false, 100},
        {"spin step 9", 0, 0, 9, false, 100},
        {"spin step -4", 0, 0, -4, false, 100},
        {"spin step -9", 0, 0, -9, false, 100},
    };
    for (const Case& c : cases) {
        // Only the missed rows use the second draw, the one for a taunt. Fixing it to miss keeps
        // the taunt out of this test.
        chances({{15, false}, {11, false}});
        GameState g = touchingDown(1);
        g.pitch = c.pitch;
        g.rollAngle = c.roll;
        g.spinStep = c.spinStep;
        g.spinFacing = 1;
        land(g);
        EXPECT_EQ(g.gameOver, 0) << c.what;
        // A missed trick halves the speed, 30 to 15, which tells it from a good landing here.
        EXPECT_EQ(g.speed, c.missed ? 15 : 30) << c.what;
        EXPECT_FLOAT_EQ(g.landingPercent, c.percent) << c.what;
    }
}

// Whole turns are added or taken off until the angle is in range: -1090 + 4 x 360 = 350, which is
// 10 degrees off level and so 80 per cent. The roll can only be judged by the lack of a crash,
// since the landing sets it back to zero.
TEST_F(RideLanding, AnglesAreNormalisedBeforeTheTests) {
    struct Case {
        float pitch, roll;
        float pitchAfter;
        float percent;  // in Simulation
    } cases[] = {
        {-360, 0, 360, 100},  // a negative whole turn gives 360, never 0
        {-350, 0, 10, 80},
        {-1090, 0, 350, 80},
        {720, 0, 0, 100},     // 360 is not below 360: one more turn off
        {370, 0, 10, 80},
        {0, -360, 0, 100},
        {0, 400, 0, 100},
        {0, -330, 0, 100},
    };
    for (const Case& c : cases) {
        chances({{15, false}});
        GameState g = touchingDown(1);
        g.pitch = c.pitch;
        g.rollAngle = c.roll;
        g.spinFacing = 1;
        land(g);
        EXPECT_EQ(g.gameOver, 0) << c.pitch << " " << c.roll;
        EXPECT_FLOAT_EQ(g.pitch, c.pitchAfter) << c.pitch;
        EXPECT_FLOAT_EQ(g.landingPercent, c.percent) << c.pitch << " " << c.roll;
    }
}

// In mode 1 the percent is 100 less twice the degrees off level: 320 is 40 off, which gives 20. A
// negative percent turns the points into a loss, so 75 degrees takes 50 from the score. Mode 0
// keeps 100 per cent for each good pitch tried here.
TEST_F(RideLanding, LandingPercentScalesThePoints) {
    struct Case {
        int16_t mode;
        float pitch;
        float percent;
        int32_t score;  // from 1000, with 100 trick points
    } cases[] = {
        {1, 10, 80, 1080},
        {1, 320, 20, 1020},
        {1, 75, -50, 950},
        {1, 300, -20, 980},
        {1, 0, 100, 1150},  // "Precision!" adds 50 at a level Simulation landing
        {1, 0.25f, 99.5f, 1000 + 100},  // 99.5 points: halves go to even
        {0, 10, 100, 1100},
        {0, 320, 100, 1100},
    };
    for (const Case& c : cases) {
        chances({{15, false}});
        GameState g = touchingDown(c.mode);
        g.score = 1000;
        g.pitch = c.pitch;
        g.spinFacing = 1;
        land(g);
        EXPECT_FLOAT_EQ(g.landingPercent, c.percent) << c.mode << " " << c.pitch;
        EXPECT_EQ(g.score, c.score) << c.mode << " " << c.pitch;
        EXPECT_EQ(g.lastTrickPoints, c.score - 1000) << c.mode << " " << c.pitch;
    }
}

// The spin bonus needs three turns (100) and grows to 200 past five. Fakie is worth 72 a turn with
// the sign of the spin: 0.5 gives 36, 1.5 gives 108, and -1.5 takes 108 off, leaving 100 - 108 =
// -8. Speed over 35 adds 3 and over 50 adds 13. Standing adds 50 by itself, the same 50 that
// separates the two combo rows of 400 and 350. When several comments apply, a later one overwrites
// an earlier one.
TEST_F(RideLanding, BonusesAndComments) {
    struct Case {
        const char* what;
        // Runs on a state that touchingDown() has filled, so it can replace defaults such as the
        // speed. Rows that test something else often set a roll or a facing just to keep the
        // points from being lame.
        std::function<void(GameState&)> setUp;
        int points;  // trick points landed (Arcade, level, from 100)
        const char* comment;
    } cases[] = {
        {"four back flips", [](GameState& g) { g.backFlipCount = 4; g.spinFacing = 1; }, 100, "Niiiiice!"},
        {"four front flips after four back", [](GameState& g) { g.backFlipCount = 4; g.frontFlipCount = 4; g.spinFacing = 1; },
         100, "Tiiiiight!"},
        {"two and a half spins is not enough", [](GameState& g) { g.spinTurns = 2.5f; g.spinFacing = 1; }, 100, ""},
        {"three spins", [](GameState& g) { g.spinTurns = 3; g.spinFacing = 1; }, 200, "Yeah!"},
        {"five spins", [](GameState& g) { g.spinTurns = 5; g.spinFacing = 1; }, 200, "Yeah!"},
        {"five and a half spins", [](GameState& g) { g.spinTurns = 5.5f; g.spinFacing = 1; g.rollCount = 1; },
         300, "Getting dizzy yet..."},
        {"spins the other way earn nothing here", [](GameState& g) { g.spinTurns = -3; g.spinFacing = -1; }, 100, ""},
        {"flips, spin and roll", [](GameState& g) { g.backFlipCount = 2; g.spinTurns = 1; g.spinFacing = 1; g.rollCount = 1; },
         200, "Nicely done!"},
        {"flips, spin and roll, standing",
         [](GameState& g) { g.frontFlipCount = 2; g.spinTurns = 1; g.spinFacing = 1; g.rollCount = 1; g.riderPose = 1; },
         400, "Careful!"},
        {"flips, spin and roll in rocket air",
         [](GameState& g) { g.frontFlipCount = 3; g.spinTurns = -1; g.spinFacing = -1; g.rollCount = 1; g.riderPose = 2; },
         350, "Nicely done!"},
        {"flips standing without a roll", [](GameState& g) { g.backFlipCount = 2; g.riderPose = 1; }, 250, "Careful!"},
        {"flips with a roll but no spin", [](GameState& g) { g.backFlipCount = 2; g.rollCount = 1; }, 100, ""},
        {"standing", [](GameState& g) { g.riderPose = 1; }, 150, "Careful!"},
        {"speed 35 earns nothing", [](GameState& g) { g.speed = 35; g.rollCount = 1; }, 100, ""},
        {"speed over 35", [](GameState& g) { g.speed = 35.5f; g.rollCount = 1; }, 103, ""},
        {"speed over 50", [](GameState& g) { g.speed = 51; g.rollCount = 1; }, 113, "Speed demon!"},
        {"no precision in Arcade", [](GameState& g) { g.rollCount = 1; }, 100, ""},
        {"fakie", [](GameState& g) { g.spinTurns = 0.5f; g.spinFacing = 0.5f; }, 136, "Fakie!"},
        {"fakie after a negative spin", [](GameState& g) { g.spinTurns = -1.5f; g.spinFacing = -0.5f; }, -8, "Fakie!"},
        {"fakie replaces the speed comment", [](GameState& g) { g.speed = 60; g.spinTurns = 1.5f; g.spinFacing = 1.5f; },
         100 + 13 + 108, "Fakie!"},
        {"the kickout keeps the points", [](GameState& g) { g.kickFlipMode = 1; g.backFlipCount = 1; }, 100, ""},
    };
    for (const Case& c : cases) {
        chances({{15, false}});
        GameState g = touchingDown();
        // A nonzero start keeps the total apart from the trick's points, so the two checks below
        // cannot pass for the same reason.
        g.score = 50;
        c.setUp(g);
        land(g);
        EXPECT_EQ(g.lastTrickPoints, c.points) << c.what;
        EXPECT_EQ(g.score, 50 + c.points) << c.what;
        EXPECT_EQ(g.messageLine1, c.comment) << c.what;
        EXPECT_EQ(m.draws(), 1) << c.what << ": no lame draw when the jump had more than flips";
    }
}

// With flips but no spin, roll, pose or kickout, the 100 points are dropped to zero while the flip
// counts are still recorded. A second draw, one in three, only decides whether the comment
// appears, so the points are lost either way.
TEST_F(RideLanding, FlipsAloneAreLame) {
    for (bool lameComment : {true, false}) {
        chances({{15, false}, {3, lameComment}});
        GameState g = touchingDown();
        g.backFlipCount = 3;  // three is not enough for "Niiiiice!"
        g.score = 10;
        land(g);
        EXPECT_EQ(g.lastTrickPoints, 0);
        EXPECT_EQ(g.score, 10);
        EXPECT_EQ(g.lastBackFlips, 3);
        EXPECT_EQ(g.messageLine1, lameComment ? "Very Lame!" : "");
        EXPECT_EQ(m.draws(), 2);
    }
}

// The fakie part is 72 x -1.5 = -108, which leaves 100 - 108 = -8 before the percent. The percent
// scales a loss just as it scales a gain, so a sloppier landing loses less here.
TEST_F(RideLanding, NegativeFakiePointsLowerTheScoreByThePercent) {
    chances({{15, false}});
    GameState g = touchingDown(1);
    g.pitch = 10;  // 80 per cent
    g.score = 50;
    g.spinTurns = -1.5f;
    g.spinFacing = -0.5f;
    land(g);
    EXPECT_EQ(g.lastTrickPoints, -6);  // -8 x 0.8 = -6.4
    EXPECT_EQ(g.score, 44);            // 50 - 6.4 = 43.6
}

// Sets nearly each field of a jump to a nonzero value, so a field that the landing forgets to
// clear shows up. It also pins which values have to survive the landing.
TEST_F(RideLanding, GoodLandingRecordsTheTrickAndClearsTheJump) {
    chances({{15, false}});
    GameState g = touchingDown();
    g.pitch = 340;
    g.frontFlipCount = 1;
    g.backFlipCount = 2;
    g.rollCount = 1;
    g.spinTurns = 1.5f;
    g.spinFacing = 1.5f;
    g.spinStep = 2;
    g.spinRate = 1;
    g.rollAngle = 20;
    g.frontFlipRate = 3;
    g.backFlipRate = 5;
    g.rollRatePositive = 3.2f;
    g.rollRateNegative = 2;
    g.rollStopPending = 1;
    g.rocketAirUsed = 1;
    g.messageLine2 = "Combo!";
    g.spinText = "old";
    land(g);
    // 100 + 100 (flips, spin and roll) + 108 (fakie of 1.5 turns)
    EXPECT_EQ(g.lastTrickPoints, 308);
    EXPECT_EQ(g.lastFrontFlips, 1);
    EXPECT_EQ(g.lastBackFlips, 2);
    EXPECT_EQ(g.lastRollCount, 1);
    // The readout is the spin in degrees, 1.5 x 360 = 540, and replaces the text left from before.
    EXPECT_EQ(g.spinText, std::string(" 540") + '\xF8');
    // The message shows ten times the trick's points, 308 x 10, and takes the place of the text
    // set above.
    EXPECT_EQ(g.messageLine2, "A New Record!!! 3080 points.");
    EXPECT_EQ(g.arcadeBestTrick.name, "Back Flips X");
    // The pose is left at its default, so the rocket air in this text comes from rocketAirUsed,
    // which must be read before it is cleared.
    EXPECT_EQ(g.arcadeBestTrick.extras, "rocket air to fakie");

    EXPECT_EQ(g.jumpTimer, -1);
    // These frames keep the air keys dead after touchdown, since a bike riding out does not count
    // as in flight.
    EXPECT_EQ(g.rideOutFrames, 20);
    EXPECT_EQ(g.height, 0);
    // A rate left over here would go on turning the bike in the next jump.
    for (float v : {g.rollRatePositive, g.rollRateNegative, g.frontFlipRate, g.backFlipRate, g.rollAngle, g.spinStep}) {
        EXPECT_EQ(v, 0);
    }
    for (int16_t v : {g.rocketAirUsed, g.riderPose, g.backFlipCount, g.frontFlipCount, g.trickPoints, g.rollCount,
                      g.kickFlipMode, g.kickoutActive}) {
        EXPECT_EQ(v, 0);
    }
    // Left for the ride-out, and cleared at the next climb.
    EXPECT_FLOAT_EQ(g.pitch, 340);
    EXPECT_FLOAT_EQ(g.spinFacing, 1.5f);
    EXPECT_FLOAT_EQ(g.spinTurns, 1.5f);
    EXPECT_EQ(g.rollStopPending, 1);
    EXPECT_EQ(g.gameOver, 0);
}

// The old readout must go even when the jump had no spin to replace it. The roll keeps the jump
// from being lame, which would need a second draw that is not fixed here.
TEST_F(RideLanding, NoSpinLeavesNoReadout) {
    chances({{15, false}});
    GameState g = touchingDown();
    g.rollCount = 1;
    g.spinText = " 180";
    land(g);
    EXPECT_EQ(g.spinText, "");
}

// The cost is a flat 70 in mode 0 and 35 in mode 1, whatever the jump was worth, and the score may
// go below zero: 0 becomes -70 and -10 becomes -45. Unlike a good landing, this one also wipes the
// last trick's figures, the spin turns, the facing and the pending roll stop.
TEST_F(RideLanding, MissedTrickCostsPointsAndFlashesTheWords) {
    struct Case {
        int16_t mode;
        int32_t scoreBefore, scoreAfter;
    } cases[] = {{0, 100, 30}, {1, 100, 65}, {0, 0, -70}, {1, -10, -45}};
    for (const Case& c : cases) {
        chances({{15, false}, {11, false}});
        GameState g = touchingDown(c.mode);
        g.pitch = 80;  // nose down, past the good bound
        g.score = c.scoreBefore;
        g.lastTrickPoints = 44;
        g.lastFrontFlips = 1;
        g.lastBackFlips = 2;
        g.lastRollCount = 3;
        g.rollCount = 1;
        g.landingPercent = 80;
        g.spinTurns = 1;
        g.spinFacing = 1;
        g.spinRate = 2;
        g.riderPose = 1;
        g.kickFlipMode = 1;
        g.rollStopPending = 1;
        g.messageLine1 = "Yeah!";
        g.messageLine2 = "Combo!";
        // Both pages start black, so each white pixel counted below was drawn by the landing.
        std::ranges::fill(m.screen.pageToWrite(0), uint8_t{0});
        std::ranges::fill(m.screen.pageToWrite(1), uint8_t{0});
        // Kept to show that the flash takes exactly one tick.
        const int64_t ticks = m.tick();
        land(g);
        EXPECT_EQ(g.score, c.scoreAfter) << "mode " << c.mode;
        EXPECT_EQ(g.lastTrickPoints, 0);
        EXPECT_EQ(g.lastFrontFlips, 0);
        EXPECT_EQ(g.lastBackFlips, 0);
        EXPECT_EQ(g.lastRollCount, 0);
        EXPECT_EQ(g.rollCount, 0);
        EXPECT_EQ(g.landingPercent, 0);
        EXPECT_EQ(g.speed, 15);
        EXPECT_EQ(g.spinTurns, 0);
        EXPECT_EQ(g.spinFacing, 0);
        EXPECT_EQ(g.spinRate, 0);
        EXPECT_EQ(g.riderPose, 0);
        EXPECT_EQ(g.kickFlipMode, 0);
        EXPECT_EQ(g.rollStopPending, 0);
        EXPECT_EQ(g.messageLine1, "");
        EXPECT_EQ(g.messageLine2, "");
        EXPECT_EQ(g.jumpTimer, -1);
        EXPECT_EQ(g.rideOutFrames, 20);
        EXPECT_EQ(m.draws(), 2);

        // The words are drawn on the page being drawn, which is shown at once.
        EXPECT_EQ(m.screen.shownPage, 1);
        EXPECT_EQ(m.tick(), ticks + 1);
        // Counts the pixels of colour 15 in a rectangle whose corners are both included. A page is
        // one run of bytes with 800 to a row, hence y * 800 + x.
        auto whiteIn = [&](int page, int x0, int y0, int x1, int y1) {
            int count = 0;
            for (int y = y0; y <= y1; ++y) {
                for (int x = x0; x <= x1; ++x) count += m.screen.page(page)[y * 800 + x] == 15;
            }
            return count;
        };
        EXPECT_GT(whiteIn(1, 452, 0, 547, 13), 0) << "top";
        EXPECT_GT(whiteIn(1, 152, 587, 247, 599), 0) << "bottom left";
        EXPECT_GT(whiteIn(1, 552, 587, 647, 599), 0) << "bottom right";
        // The last argument pair covers the whole 800 x 600 page, so one stray pixel on the page
        // shown before fails the test.
        EXPECT_EQ(whiteIn(0, 0, 0, 799, 599), 0) << "nothing on the shown page of before";
    }
}

// At 290 degrees the pitch lies between the crash bound of 280 and the good bound of 300. The
// taunt's text is chosen by a third draw that is not fixed, so only its presence is checked. The
// score starts at zero and still drops by the full 70.
TEST_F(RideLanding, MissedTrickTauntsOneTimeInEleven) {
    chances({{15, false}, {11, true}});
    GameState g = touchingDown();
    g.pitch = 290;  // missed, short of a crash
    land(g);
    EXPECT_FALSE(g.messageLine2.empty());
    EXPECT_EQ(m.draws(), 3) << "the chance, then the taunt's own draw";
    EXPECT_EQ(g.score, -70);
}

// --- Crashes -------------------------------------------------------------------------

// A crash runs the crash and record screens: keys keep coming, and the records
// file lives in a folder of the test's own.
class RideCrash : public ::testing::Test {
protected:
    // Runs after the fixture's members are built, so the scratch folder is already entered when
    // the file is written. The stream is a temporary and closes at the end of the statement, so
    // the contents are on disk before a test reads them.
    void SetUp() override { std::ofstream(kRecordsFile, std::ios::binary) << freshRecordsFile(); }
    // Makes 4000 presses of the space bar, at 1, 6, 11 and so on. The crash and record screens
    // wait for keys, and a test would hang if they ran out.
    static std::vector<ScriptKey> keysComing() {
        std::vector<ScriptKey> keys;
        for (int t = 1; t < 20000; t += 5) keys.push_back({t, false, " "});
        return keys;
    }
    // The records as the file now holds them.
    GameState saved() {
        // Loads into a fresh state, so the values checked come from the file and not from the game
        // under test.
        GameState r;
        loadRecords(r, *m);
        return r;
    }
    // The kickout left out is enough for a crash on a level landing. The pitch stays level, so the
    // missed-trick rule does not join in.
    GameState crashing() {
        GameState g = touchingDown();
        g.fastestSpeed = 1;
        g.kickoutActive = 1;
        return g;
    }
    void land(GameState& g) {
        setDrawPage(m->screen, g.drawPage);
        landingStep(g, *m);
    }
    ScriptedMachine m = scriptedMachine(keysComing());

private:
    ScratchFolder folder_{"ride", ScratchFolder::Enter::yes};
};

// Each bound is strict, so 90, 280 and a roll of 50 do not crash while half a degree or a degree
// further in does. A spin step crashes only when its size is between 4 and 9: 4.5 and 8.5 do, with
// either sign. The pitch rows without a crash are missed tricks instead.
TEST_F(RideCrash, CrashBounds) {
    struct Case {
        const char* what;
        float pitch, roll, spinStep;
        int16_t kickout, gameOver;
    } cases[] = {
        {"pitch 90.5", 90.5f, 0, 0, 0, 1},   {"pitch 279.5", 279.5f, 0, 0, 0, 1},
        {"pitch 90", 90, 0, 0, 0, 0},        {"pitch 280", 280, 0, 0, 0, 0},
        {"roll 51", 0, 51, 0, 0, 1},         {"roll 309", 0, 309, 0, 0, 1},
        {"roll -50", 0, -50, 0, 0, 0},       {"roll -51", 0, -51, 0, 0, 1},  // 310 and 309 after a turn
        {"spin step 4.5", 0, 0, 4.5f, 0, 1}, {"spin step 8.5", 0, 0, 8.5f, 0, 1},
        {"spin step -4.5", 0, 0, -4.5f, 0, 1}, {"spin step -8.5", 0, 0, -8.5f, 0, 1},
        {"kickout out", 0, 0, 0, 1, 1},      {"level", 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        GameState g = touchingDown();
        g.fastestSpeed = 1;
        g.pitch = c.pitch;
        g.rollAngle = c.roll;
        g.spinStep = c.spinStep;
        g.kickoutActive = c.kickout;
        g.score = -100;  // below the high score: no record screen
        land(g);
        EXPECT_EQ(g.gameOver, c.gameOver) << c.what;
        EXPECT_EQ(g.jumpTimer, -1) << c.what << ": the landing is still cleared";
    }
}

// Reaching the record is enough, so an equal score is saved. The value 40000 is past the 32767
// that a signed 16-bit number holds and would turn negative if cut to that size, so the comparison
// must use the full width.
TEST_F(RideCrash, HighScoreScreenWhenTheScoreReachesTheRecord) {
    struct Case {
        int16_t mode;
        int32_t high, score;
        bool saved;
    } cases[] = {
        {0, 500, 500, true},        {0, 500, 499, false},
        {1, 40000, 40000, true},    {1, 40000, 39999, false},  // compared in full, past 16 bits
        {1, 0, 0, true},
    };
    for (const Case& c : cases) {
        // Each case needs an empty file, as the one before may have saved its score. A high of 0
        // read back then means that nothing was written.
        std::ofstream(kRecordsFile, std::ios::binary | std::ios::trunc) << freshRecordsFile();
        GameState g = crashing();
        g.gameMode = c.mode;
        (c.mode == 0 ? g.arcadeHighScore : g.simHighScore) = c.high;
        g.score = c.score;
        g.spinFacing = 1;  // keep the jump's points from being lame
        land(g);
        // Stops at once without a crash, since the records are saved by the crash screens and the
        // checks below would mean nothing.
        ASSERT_EQ(g.gameOver, 1);
        const GameState r = saved();
        const int32_t fileHigh = c.mode == 0 ? r.arcadeHighScore : r.simHighScore;
        // The score the player crashed with: the landing's points came after the screens.
        EXPECT_EQ(fileHigh, c.saved ? c.score : 0) << c.mode << " " << c.high << " " << c.score;
    }
}

// The score of 100 is far below the high score of 5000, so the new-best-trick flag alone has to
// cause the save. The high score held in memory is written along with the trick.
TEST_F(RideCrash, NewBestTrickIsSavedAtTheCrash) {
    GameState g = crashing();
    g.newBestTrick = 1;
    g.arcadeBestTrick.score = 321;
    g.arcadeBestTrick.name = "Back Flips X";
    g.arcadeBestTrick.flips = 2;
    g.arcadeHighScore = 5000;
    g.score = 100;
    land(g);
    EXPECT_EQ(g.gameOver, 1);
    const GameState r = saved();
    EXPECT_EQ(r.arcadeBestTrick.score, 321);
    EXPECT_EQ(r.arcadeBestTrick.name, "Back Flips X");
    EXPECT_EQ(r.arcadeBestTrick.flips, 2);
    EXPECT_EQ(r.arcadeHighScore, 5000);
}

// A pitch of 180 lies inside both the crash range and the missed range, and the kickout is pulled
// in so that the pitch is the cause. The landing goes on after the crash screens: 100 - 70 = 30,
// the speed is halved, and the ride-out starts. The high score of 1000 keeps the score from
// reaching the record.
TEST_F(RideCrash, ACrashNoseDownIsAlsoAMissedTrick) {
    GameState g = crashing();
    g.kickoutActive = 0;
    g.pitch = 180;
    g.score = 100;
    g.arcadeHighScore = 1000;
    land(g);
    EXPECT_EQ(g.gameOver, 1);
    EXPECT_EQ(g.score, 30);
    EXPECT_EQ(g.speed, 15);
    EXPECT_EQ(g.rideOutFrames, 20);
}

}  // namespace
