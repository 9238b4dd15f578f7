// Trick detection and scoring: the rotation events, the in-air messages and
// the best-trick records.
#include "ride/tricks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/headless_backend.h"
#include "ride/motion.h"
#include "ride_support.h"

using ride_test::inAir;

namespace {

// Supplies the Machine that the flip events beep on. Steps that take just a GameState are tested
// without the fixture.
class RideTricks : public ::testing::Test {
protected:
    Machine m{makeHeadlessBackend(), MachineSetup{}, DataFolder::inMemory()};
};

TEST_F(RideTricks, FlipEvents) {
    // A plain flip earns 90 plus the speed; a kick flip earns 200 plus the speed and beeps, so at
    // 40 they give 130 and 240. During the ride-out a completed turn is the bike levelling itself,
    // so it earns no points, beep or count.
    struct Case {
        const char* what;
        bool forward;
        int16_t kickFlipMode, rideOut;
        float speed;
        int points, beeps, counted;
    } cases[] = {
        {"front flip", true, 0, 0, 40, 130, 0, 1},
        {"back flip", false, 0, 0, 33.5f, 124, 0, 1},  // 100 + 90 + 33.5 = 223.5 -> 224 (even)
        {"kick flip", true, 1, 0, 40, 240, 1, 1},
        {"back kick flip", false, 1, 0, 41.5f, 242, 1, 1},  // 341.5 -> 342
        {"while levelling after a landing", true, 0, 20, 40, 0, 0, 0},
        {"kick flip while levelling", false, 1, 3, 40, 0, 0, 0},
    };
    for (const Case& c : cases) {
        GameState g = inAir();
        g.trickPoints = 100;
        g.kickFlipMode = c.kickFlipMode;
        g.rideOutFrames = c.rideOut;
        g.speed = c.speed;
        // The Machine is shared by all rows, so the beeps are compared as a difference, not a
        // total.
        const int64_t beepsBefore = m.beeps();
        if (c.forward) {
            forwardFlipCompleted(g, m);
        } else {
            backwardFlipCompleted(g, m);
        }
        EXPECT_EQ(g.trickPoints, 100 + c.points) << c.what;
        EXPECT_EQ(m.beeps() - beepsBefore, c.beeps) << c.what;
        EXPECT_EQ(c.forward ? g.frontFlipCount : g.backFlipCount, c.counted) << c.what;
        EXPECT_EQ(c.forward ? g.backFlipCount : g.frontFlipCount, 0) << c.what;
    }
}

// The kick flip alone would add over a million points to 32700. The roll, half spin and rocket air
// that follow each add to a full total, where a missing limit would wrap it to a negative score.
// The counts must still go up.
TEST_F(RideTricks, TrickPointsSaturateAtTheTopOfTheirField) {
    GameState g = inAir();
    g.trickPoints = 32700;
    g.kickFlipMode = 1;
    g.speed = 1e6f;  // a master-mode speed
    forwardFlipCompleted(g, m);
    EXPECT_EQ(g.trickPoints, 32767);
    rollCompleted(g);
    halfSpinCompleted(g, 1);
    g.riderPose = 2;
    spinTextAndRocketAirStep(g);
    EXPECT_EQ(g.trickPoints, 32767);
    EXPECT_EQ(g.frontFlipCount, 1);
    EXPECT_EQ(g.rollCount, 1);
}

// A half turn moves spinTurns by 0.5 in the direction the spin began, and a turn back earns its 45
// points without undoing any of it. Three forward and one back leave 1.5 turns, 4 * 45 = 180
// points and a read-out of 1.5 * 360 = 540.
TEST_F(RideTricks, OneAndAHalfSpinsThenHalfBack) {
    GameState g = inAir();
    g.trickPoints = 0;
    for (int i = 0; i < 3; ++i) halfSpinCompleted(g, +1);
    halfSpinCompleted(g, -1);
    EXPECT_FLOAT_EQ(g.spinTurns, 1.5f);
    EXPECT_EQ(g.trickPoints, 180);
    spinTextAndRocketAirStep(g);
    EXPECT_EQ(g.spinText, std::string(" 540") + '\xF8');

    // Begun the other way, the spin keeps its negative sign, and the later forward half turn
    // doesn't cancel it.
    GameState other = inAir();
    halfSpinCompleted(other, -1);
    halfSpinCompleted(other, +1);
    EXPECT_FLOAT_EQ(other.spinTurns, -0.5f);
}

TEST_F(RideTricks, RollsCountTwelve) {
    GameState g = inAir();
    g.trickPoints = 3;
    rollCompleted(g);
    rollCompleted(g);
    EXPECT_EQ(g.rollCount, 2);
    EXPECT_EQ(g.trickPoints, 27);
}

// The read-out is the size of the spin times 360 with the sign dropped, so -0.5 shows 180. The
// leading space is part of the text.
TEST(RideTrickSteps, SpinReadout) {
    const std::string deg(1, '\xF8');
    EXPECT_EQ(spinReadout(1.5), " 540" + deg);
    EXPECT_EQ(spinReadout(-0.5), " 180" + deg);
    EXPECT_EQ(spinReadout(5.5), " 1980" + deg);
}

// With no spin, or with the bike on the ground, the step leaves the old text as it is and doesn't
// blank it.
TEST(RideTrickSteps, SpinTextOnlyInTheAirWithASpin) {
    struct Case {
        float turns, height;
        const char* before;
        std::string after;
    } cases[] = {
        {1, -10, "", std::string(" 360") + '\xF8'},
        {1, 0, "old", "old"},
        {0, -10, "old", "old"},
    };
    for (const Case& c : cases) {
        GameState g;
        g.spinTurns = c.turns;
        g.height = c.height;
        g.spinText = c.before;
        spinTextAndRocketAirStep(g);
        EXPECT_EQ(g.spinText, c.after);
    }
}

// Pose 2 is the rocket air. It earns 5 points for each frame it is held and sets rocketAirUsed,
// which lets the best-trick record mention it after the pose has ended.
TEST(RideTrickSteps, RocketAirScoresFiveAFrame) {
    for (int16_t pose : {int16_t{0}, int16_t{1}, int16_t{2}}) {
        GameState g;
        g.riderPose = pose;
        g.trickPoints = 10;
        spinTextAndRocketAirStep(g);
        EXPECT_EQ(g.trickPoints, pose == 2 ? 15 : 10);
        EXPECT_EQ(g.rocketAirUsed, pose == 2 ? 1 : 0);
    }
}

TEST(RideTrickSteps, FlipMessages) {
    // Six flips of one kind bring the message and pose 2. The height check comes after that: lower
    // than 200 up, pose 2 goes back to 0 in the same frame, while the message stays. Exactly -200
    // still counts as high, -199 does not.
    struct Case {
        const char* what;
        int16_t backs, fronts, pose;
        float height;
        const char* message;
        int16_t poseAfter;
    } cases[] = {
        {"five back flips", 5, 0, 0, -300, "", 0},
        {"six back flips", 6, 0, 0, -300, "Niiiiice!", 2},
        {"six front flips", 0, 6, 1, -300, "Tiiiiight!", 2},
        {"both: the front comment wins", 6, 7, 0, -300, "Tiiiiight!", 2},
        {"seated below 200", 6, 0, 0, -199, "Niiiiice!", 0},
        {"exactly 200 up is still high", 0, 0, 2, -200, "", 2},
        {"rocket air ends near the ground", 0, 0, 2, -199, "", 0},
        {"rocket air ends on the ground", 0, 0, 2, 0, "", 0},
        {"rocket air held up high", 0, 0, 2, -250, "", 2},
    };
    for (const Case& c : cases) {
        GameState g;
        g.backFlipCount = c.backs;
        g.frontFlipCount = c.fronts;
        g.riderPose = c.pose;
        g.height = c.height;
        flipMessageStep(g);
        EXPECT_EQ(g.messageLine1, c.message) << c.what;
        EXPECT_EQ(g.riderPose, c.poseAfter) << c.what;
    }
}

TEST(RideTrickSteps, ComboLine) {
    // The line is looked at once there are two flips of the same kind; one of each is not enough
    // and leaves the text alone. From there a spin in either direction and a roll give "Combo!",
    // and if one of them is missing the line is blanked, so an earlier "Combo!" can't linger.
    struct Case {
        const char* what;
        int16_t backs, fronts, rolls;
        float turns;
        const char* after;
    } cases[] = {
        {"two of each with a spin and a roll", 2, 2, 1, 0.5f, "Combo!"},
        {"negative spin counts too", 0, 2, 1, -1, "Combo!"},
        {"no roll", 2, 2, 0, 0.5f, ""},
        {"no spin", 3, 0, 2, 0, ""},
        {"one flip of each: left alone", 1, 1, 1, 0.5f, "keep"},
    };
    for (const Case& c : cases) {
        GameState g;
        g.backFlipCount = c.backs;
        g.frontFlipCount = c.fronts;
        g.rollCount = c.rolls;
        g.spinTurns = c.turns;
        g.messageLine2 = "keep";
        comboLineStep(g);
        EXPECT_EQ(g.messageLine2, c.after) << c.what;
    }
}

// --- Best trick ------------------------------------------------------------------

TEST(RideBestTrick, Descriptions) {
    // The larger flip count names the trick, and a tie goes to the front flips. A kick flip
    // replaces that name if there was a flip; with none it becomes "kickout" among the extras. "to
    // fakie" depends on facing ending on a half turn, such as 0.5 or -1.5. The stored spin is 360
    // a turn, but -1.5 turns are stored as 0.
    struct Case {
        const char* what;
        std::function<void(GameState&)> setUp;
        const char* name;
        const char* extras;
        int16_t flips, spin, rolls;
    } cases[] = {
        {"back flips", [](GameState& g) { g.backFlipCount = 3; g.frontFlipCount = 1; },
         "Back Flips X", "", 3, 0, 0},
        {"ties count as front flips", [](GameState& g) { g.backFlipCount = 2; g.frontFlipCount = 2; },
         "Front Flips X", "", 2, 0, 0},
        {"kick flips", [](GameState& g) { g.kickFlipMode = 1; g.backFlipCount = 2; },
         "Kick Flips X", "", 2, 0, 0},
        {"kickout alone", [](GameState& g) { g.kickFlipMode = 1; },
         "", "kickout ", 0, 0, 0},
        {"standing", [](GameState& g) { g.riderPose = 1; g.frontFlipCount = 1; },
         "Standing Front Flips X", "", 1, 0, 0},
        {"standing without flips", [](GameState& g) { g.riderPose = 1; },
         "Standing ", "", 0, 0, 0},
        {"rocket air to fakie", [](GameState& g) { g.rocketAirUsed = 1; g.spinFacing = 0.5f; g.spinTurns = 1.5f; },
         "", "rocket air to fakie", 0, 540, 0},
        {"every extra word",
         [](GameState& g) { g.kickFlipMode = 1; g.rocketAirUsed = 1; g.spinFacing = -1.5f; g.spinTurns = -1.5f; },
         "", "kickout rocket air to fakie", 0, 0, 0},
        {"kickout words only without flips", [](GameState& g) { g.kickFlipMode = 1; g.frontFlipCount = 1; g.rocketAirUsed = 1; },
         "Kick Flips X", "rocket air ", 1, 0, 0},
        {"whole spin and rolls", [](GameState& g) { g.spinFacing = 1; g.spinTurns = 1; g.rollCount = 2; },
         "", "", 0, 360, 2},
    };
    for (int16_t mode : {int16_t{0}, int16_t{1}}) {
        for (const Case& c : cases) {
            GameState g;
            g.gameMode = mode;
            // A full landing keeps the simulation's scaled score equal to the points, so one
            // expected value of 452 serves both modes.
            g.landingPercent = 100;
            g.trickPoints = 452;
            c.setUp(g);
            bestTrickCheck(g);
            const bool arcade = mode == 0;
            EXPECT_EQ(arcade ? g.arcadeBestTrick.name : g.simBestTrick.name, c.name) << c.what;
            EXPECT_EQ(arcade ? g.arcadeBestTrick.extras : g.simBestTrick.extras, c.extras) << c.what;
            EXPECT_EQ(arcade ? g.arcadeBestTrick.flips : g.simBestTrick.flips, c.flips) << c.what;
            EXPECT_EQ(arcade ? g.arcadeBestTrick.spin : g.simBestTrick.spin, c.spin) << c.what;
            EXPECT_EQ(arcade ? g.arcadeBestTrick.rolls : g.simBestTrick.rolls, c.rolls) << c.what;
            EXPECT_EQ(arcade ? g.arcadeBestTrick.score : g.simBestTrick.score, 452) << c.what;
            EXPECT_EQ(arcade ? g.simBestTrick.name : g.arcadeBestTrick.name, "") << "the other mode's record stays";
            EXPECT_EQ(g.newBestTrick, 1);
            // The message shows the score times ten: 452 is announced as 4520.
            EXPECT_EQ(g.messageLine2, "A New Record!!! 4520 points.") << c.what;
        }
    }
}

TEST(RideBestTrick, WhenARecordIsBeaten) {
    // Arcade compares points alone. Simulation compares the unscaled points with the stored score,
    // and also wants a landing above half the record's. It then stores points * landing / 100: 150
    // at 60 per cent beats 100 but is stored as 90. A landing of 40 against 80 is exactly half, so
    // it fails; 25 at 50 per cent is 12.5, stored as 12.
    struct Case {
        const char* what;
        int16_t mode;
        int16_t recordPoints;
        float recordLanding;
        int16_t trickPoints;
        float landing;
        bool isNew;
        int16_t storedPoints;
    } cases[] = {
        {"arcade: more points", 0, 100, 0, 101, 100, true, 101},
        {"arcade: equal points", 0, 100, 0, 100, 100, false, 100},
        {"simulation: the scaled record can be smaller", 1, 100, 80, 150, 60, true, 90},
        {"simulation: not more than half the record's landing", 1, 100, 80, 150, 40, false, 100},
        {"simulation: points not above the record", 1, 100, 80, 100, 100, false, 100},
        {"simulation: first record at a poor landing", 1, 0, 0, 55, 20, true, 11},
        {"simulation: halves to even", 1, 0, 0, 25, 50, true, 12},
    };
    for (const Case& c : cases) {
        GameState g;
        g.gameMode = c.mode;
        // Both records get the same score, so a check that read the wrong mode's record would not
        // show up here; the names and scores read back below are those of the mode in play.
        g.arcadeBestTrick.score = c.recordPoints;
        g.simBestTrick.score = c.recordPoints;
        g.simBestTrick.landing = c.recordLanding;
        g.arcadeBestTrick.name = "old";
        g.simBestTrick.name = "old";
        g.trickPoints = c.trickPoints;
        g.landingPercent = c.landing;
        // One back flip gives a new record the name "Back Flips X", which tells it apart from the
        // "old" one.
        g.backFlipCount = 1;
        bestTrickCheck(g);
        const bool arcade = c.mode == 0;
        EXPECT_EQ(g.newBestTrick, c.isNew ? 1 : 0) << c.what;
        EXPECT_EQ(arcade ? g.arcadeBestTrick.score : g.simBestTrick.score, c.storedPoints) << c.what;
        EXPECT_EQ(arcade ? g.arcadeBestTrick.name : g.simBestTrick.name, c.isNew ? "Back Flips X" : "old") << c.what;
        if (!arcade) {
            EXPECT_FLOAT_EQ(g.simBestTrick.landing, c.isNew ? c.landing : c.recordLanding) << c.what;
        }
        EXPECT_EQ(g.messageLine2.empty(), !c.isNew) << c.what;
    }
}

}  // namespace
