// Rider controls: the key table, its conditions, caps and floors.
#include "ride/controls.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "platform/headless_backend.h"
#include "ride_support.h"

using ride_test::inAir;
using ride_test::onGround;

namespace {

// Puts the key text straight into the state and applies it, without a Machine or its key queue.
// The state is changed in place, so repeated presses build on each other. Only the last but one
// test goes through readRiderControls.
void press(GameState& g, const std::string& key) {
    g.keyText = key;
    applyRiderKey(g);
}

// The lip test is strict: the track position must be greater than 1.5 times the ramp height plus
// 600. Each ramp height has a pair of positions one apart, so a change from "greater" to "greater
// or equal" fails here. The last row is far past the lip and still not in flight, because a
// ride-out frame is left.
TEST(RideControls, InFlightNeedsTheLipPassedAndNoRideOut) {
    struct Case {
        int16_t trackPos, rampHeight, rideOutFrames;
        bool expected;
    } cases[] = {
        {825, 150, 0, false},  // exactly at 1.5 x 150 + 600
        {826, 150, 0, true},
        {720, 80, 0, false},   // 80 x 1.5 + 600
        {721, 80, 0, true},
        {1000, 150, 1, false},  // riding out after a landing
    };
    for (const Case& c : cases) {
        GameState g;
        g.trackPos = c.trackPos;
        g.rampHeight = c.rampHeight;
        g.rideOutFrames = c.rideOutFrames;
        EXPECT_EQ(inFlight(g), c.expected) << c.trackPos << " " << c.rampHeight << " " << c.rideOutFrames;
    }
}

TEST(RideControls, FirstPressFromRestInTheAir) {
    struct Case {
        const char* key;
        int16_t mode;
        // A pointer to member lets one loop check whichever rate the key of the row should drive.
        float GameState::*rate;
        float expected;
    } cases[] = {
        {" ", 0, &GameState::frontFlipRate, 3.2f},
        {" ", 1, &GameState::frontFlipRate, 3.0f},
        {"b", 0, &GameState::backFlipRate, 3.2f},
        {"B", 1, &GameState::backFlipRate, 3.0f},
        {"h", 0, &GameState::rollRatePositive, 3.2f},
        {"H", 1, &GameState::rollRatePositive, 3.2f},
        {"g", 1, &GameState::rollRateNegative, 3.2f},
        {"G", 0, &GameState::rollRateNegative, 3.2f},
    };
    for (const Case& c : cases) {
        GameState g = inAir();
        g.gameMode = c.mode;
        press(g, c.key);
        EXPECT_FLOAT_EQ(g.*c.rate, c.expected) << "key '" << c.key << "' mode " << c.mode;
        EXPECT_FLOAT_EQ(g.speed, 40.0f) << "no speed change in the air";
    }
}

// Twelve presses go well past the cap. In mode 0 the rate reaches 33.6 after six presses and would
// be 53.7 after the seventh, so it stops at 42. In mode 1 the eighth press is the first one
// capped. With master mode on, the rate runs on to about 563 and 259.5.
TEST(RideControls, FlipRateCapOf42IsLiftedOnlyByMasterMode) {
    for (int16_t mode : {int16_t{0}, int16_t{1}}) {
        for (const char* key : {" ", "b"}) {
            GameState g = inAir();
            g.gameMode = mode;
            for (int i = 0; i < 12; ++i) press(g, key);
            // Only one of the two flip keys is pressed, so the larger rate is the one under test.
            EXPECT_FLOAT_EQ(std::max(g.frontFlipRate, g.backFlipRate), 42.0f) << key << " mode " << mode;

            GameState master = inAir();
            master.gameMode = mode;
            master.masterMode = 1;
            for (int i = 0; i < 12; ++i) press(master, key);
            const double factor = mode == 0 ? 1.6 : 1.5;
            // The tolerance allows for the rounding of twelve separate float multiplications,
            // against a single power worked out in double.
            EXPECT_NEAR(std::max(master.frontFlipRate, master.backFlipRate), 2 * std::pow(factor, 12), 0.01)
                << key << " mode " << mode;
        }
    }
}

TEST(RideControls, FlipRateCapAppliesJustAbove42) {
    struct Case {
        int16_t mode;
        float before, after;
    } cases[] = {{0, 26.5f, 42}, {0, 26, 41.6f}, {1, 28.5f, 42}, {1, 27.9f, 41.85f}};
    for (const Case& c : cases) {
        GameState g = inAir();
        g.gameMode = c.mode;
        g.frontFlipRate = c.before;
        press(g, " ");
        EXPECT_FLOAT_EQ(g.frontFlipRate, c.after) << c.mode << " " << c.before;
    }
}

// Pressing against a running flip divides that flip's rate, by 1.8 in mode 0 and by 2 in mode 1.
// The pressed key's own rate starts at a bare 2, without the multiplication that a press from rest
// gets, which is why 2 is expected here and not 3.2.
TEST(RideControls, OppositeFlipKeyStartsItsRateAndDividesTheRunningOne) {
    struct Case {
        int16_t mode;
        const char* key;
        float front, back;  // before
        float frontAfter, backAfter;
    } cases[] = {
        {0, "b", 10, 0, static_cast<float>(10 / 1.8), 2},
        {1, "b", 10, 0, 5, 2},
        {0, " ", 0, 9, 2, 5},
        {1, " ", 3, 9, 3, 4.5f},  // a running front rate is kept; back is divided
        // no cap after a division, only after a multiplication
        {0, "b", 100, 0, static_cast<float>(100 / 1.8), 2},
    };
    for (const Case& c : cases) {
        GameState g = inAir();
        g.gameMode = c.mode;
        g.frontFlipRate = c.front;
        g.backFlipRate = c.back;
        press(g, c.key);
        EXPECT_FLOAT_EQ(g.frontFlipRate, c.frontAfter) << c.key << " " << c.front << "/" << c.back;
        EXPECT_FLOAT_EQ(g.backFlipRate, c.backAfter) << c.key << " " << c.front << "/" << c.back;
    }
}

// Rolls differ from flips here: the running rate is not divided. The press raises the stop flag
// and starts its own side at 2, so both rates are nonzero afterwards.
TEST(RideControls, OppositeRollKeyAsksForAStopAndLeavesTheRates) {
    GameState g = inAir();
    g.rollRatePositive = 5;
    press(g, "g");
    EXPECT_EQ(g.rollStopPending, 1);
    EXPECT_FLOAT_EQ(g.rollRatePositive, 5.0f);
    EXPECT_FLOAT_EQ(g.rollRateNegative, 2.0f);

    GameState h = inAir();
    h.rollRateNegative = 7;
    press(h, "H");
    EXPECT_EQ(h.rollStopPending, 1);
    EXPECT_FLOAT_EQ(h.rollRateNegative, 7.0f);
    EXPECT_FLOAT_EQ(h.rollRatePositive, 2.0f);
}

// Without a cap, twelve presses would give about 563. The seventh press reaches 53.7 and the
// eighth would reach 85.9, so the cap takes effect there.
TEST(RideControls, RollCapOf80HoldsEvenInMasterMode) {
    GameState g = inAir();
    g.masterMode = 1;
    for (int i = 0; i < 12; ++i) press(g, "h");
    EXPECT_FLOAT_EQ(g.rollRatePositive, 80.0f);
}

// A press adds or subtracts 0.6, held within -5 and 5: 4.8 + 0.6 = 5.4 becomes 5. Against a
// running spin the press stops it dead instead of stepping it, so -1.2 goes to 0 and not to -0.6.
TEST(RideControls, SpinKeys) {
    struct Case {
        const char* key;
        float before, after;
    } cases[] = {
        {"v", 0, 0.6f},    {"V", 4.8f, 5},   {"v", 5, 5},     {"v", -1.2f, 0},
        {"n", 0, -0.6f},   {"N", -4.8f, -5}, {"n", -5, -5},   {"n", 1.8f, 0},
    };
    for (const Case& c : cases) {
        GameState g = inAir();
        g.masterMode = 1;  // the spin cap stays
        g.spinRate = c.before;
        press(g, c.key);
        EXPECT_FLOAT_EQ(g.spinRate, c.after) << c.key << " from " << c.before;
    }
}

// The riding state is in the air by position, so its ride-out frames alone must block the keys.
// Space and "b" are left out because they are gas and brake in these states.
TEST(RideControls, AirKeysDoNothingOnTheGroundOrRidingOut) {
    GameState riding = inAir();
    riding.rideOutFrames = 12;
    for (const GameState& start : {onGround(), riding}) {
        for (const char* key : {"v", "V", "n", "N", "h", "H", "g", "G"}) {
            GameState g = start;
            press(g, key);
            EXPECT_EQ(g.spinRate, 0) << key;
            EXPECT_EQ(g.rollRatePositive, 0) << key;
            EXPECT_EQ(g.rollRateNegative, 0) << key;
            EXPECT_EQ(g.rollStopPending, 0) << key;
        }
    }
}

// Gas multiplies the speed by 1.15 and the brake divides by it. The cap is 40 in mode 0 and 43 in
// mode 1, so 38 x 1.15 = 43.7 is cut in both unless something lifts the cap. The floor of 5 holds
// after braking too: 5.5 / 1.15 = 4.78 becomes 5. Up the slope neither key changes the speed
// itself, but cap and floor are still enforced.
TEST(RideControls, GroundSpeedKeys) {
    struct Case {
        const char* what;
        const char* key;
        int16_t mode, master, turbo, trackPos, rideOut;
        float before, after;
    } cases[] = {
        {"gas", " ", 0, 0, 0, 100, 0, 30, 34.5f},
        {"arcade cap", " ", 0, 0, 0, 100, 0, 40, 40},
        {"arcade cap after gas", " ", 0, 0, 0, 100, 0, 38, 40},
        {"turbo lifts the arcade cap", " ", 0, 0, 1, 100, 0, 38, static_cast<float>(38 * 1.15)},
        {"master lifts the arcade cap", " ", 0, 1, 0, 100, 0, 38, static_cast<float>(38 * 1.15)},
        {"simulation cap", " ", 1, 0, 0, 100, 0, 38, 43},
        {"turbo does not lift the simulation cap", " ", 1, 0, 1, 100, 0, 38, 43},
        {"master lifts the simulation cap", " ", 1, 1, 0, 100, 0, 38, static_cast<float>(38 * 1.15)},
        {"up the slope only the cap", " ", 0, 0, 0, 615, 0, 30, 30},
        {"up the slope the cap still applies", " ", 0, 0, 0, 700, 0, 50, 40},
        {"riding out", " ", 0, 0, 0, 900, 3, 30, 34.5f},
        {"brake", "b", 0, 0, 0, 100, 0, 30, static_cast<float>(30 / 1.15)},
        {"brake floor", "B", 0, 0, 0, 100, 0, 5, 5},
        {"brake floor from 5.5", "b", 1, 0, 0, 100, 0, 5.5f, 5},
        {"master keeps the floor", "b", 0, 1, 0, 100, 0, 5, 5},
        {"floor up the slope", "b", 0, 0, 0, 700, 0, 4, 5},
        {"no brake up the slope", "b", 0, 0, 0, 700, 0, 30, 30},
    };
    for (const Case& c : cases) {
        GameState g = onGround();
        g.gameMode = c.mode;
        g.masterMode = c.master;
        g.turboActive = c.turbo;
        g.trackPos = c.trackPos;
        // This height puts the lip at 1.5 x 150 + 600 = 825. Positions 615 and 700 are therefore
        // on the slope, and 900 is past the lip, where only the ride-out frames make the keys act
        // as on the ground.
        g.rampHeight = 150;
        g.rideOutFrames = c.rideOut;
        g.speed = c.before;
        press(g, c.key);
        EXPECT_FLOAT_EQ(g.speed, c.after) << c.what;
        // The same two keys turn flips in the air, so the ground branch must not start one as
        // well.
        EXPECT_EQ(g.frontFlipRate, 0) << c.what;
        EXPECT_EQ(g.backFlipRate, 0) << c.what;
    }
}

// With the caps lifted, a thousand multiplications by 1.15 or 1.6 would overflow a float to
// infinity. The rates must stop at FLT_MAX instead, because dividing infinity gives infinity again
// and the brake could never bring the speed down.
TEST(RideControls, MasterModeSpeedAndFlipRatesStayFinite) {
    GameState g = onGround();
    g.masterMode = 1;
    for (int i = 0; i < 1000; ++i) press(g, " ");
    EXPECT_TRUE(std::isfinite(g.speed));
    EXPECT_EQ(g.speed, FLT_MAX);
    press(g, "b");
    EXPECT_FLOAT_EQ(g.speed, static_cast<float>(FLT_MAX / 1.15));

    GameState air = inAir();
    air.masterMode = 1;
    for (int i = 0; i < 1000; ++i) press(air, " ");
    EXPECT_EQ(air.frontFlipRate, FLT_MAX);
}

// The pose runs 0, 1, 2 and back to 0, on the ground as well. A whole spin blocks the key just as
// a half spin does.
TEST(RideControls, PoseCyclesWhenFacingForwardWithoutRollOrKickout) {
    GameState g = onGround();
    press(g, "q");
    EXPECT_EQ(g.riderPose, 1);
    press(g, "Q");
    EXPECT_EQ(g.riderPose, 2);
    press(g, "q");
    EXPECT_EQ(g.riderPose, 0);

    struct Case {
        const char* what;
        float spinFacing;
        int16_t rollCount, kickFlipMode;
    } blocked[] = {
        {"half spin", 0.5f, 0, 0},
        {"whole spin", 1.0f, 0, 0},
        {"after a roll", 0, 1, 0},
        {"after the kickout", 0, 0, 1},
    };
    for (const Case& c : blocked) {
        GameState b = inAir();
        b.spinFacing = c.spinFacing;
        b.rollCount = c.rollCount;
        b.kickFlipMode = c.kickFlipMode;
        press(b, "q");
        EXPECT_EQ(b.riderPose, 0) << c.what;
    }
}

// An empty meter does not stop Enter in mode 0, and a meter at 50 does not help it in mode 1.
TEST(RideControls, EnterLightsTheTurboOnlyInArcade) {
    GameState arcade = onGround();
    arcade.turboMeter = 0;
    press(arcade, keys::plain(keys::kEnter));
    EXPECT_EQ(arcade.turboActive, 1);

    GameState sim = onGround();
    sim.gameMode = 1;
    sim.turboMeter = 50;
    press(sim, keys::plain(keys::kEnter));
    EXPECT_EQ(sim.turboActive, 0);
}

// The flip rate is set in the ground state too, so both states show that only the score and the
// message change.
TEST(RideControls, TildeClearsTheScoreAndLeavesTheJump) {
    for (GameState g : {onGround(), inAir()}) {
        g.score = 1234;
        g.frontFlipRate = 7;
        press(g, "~");
        EXPECT_EQ(g.score, 0);
        EXPECT_EQ(g.messageLine1, "No cheating!");
        EXPECT_FLOAT_EQ(g.frontFlipRate, 7.0f);
    }
}

// The order of presses matters. The first "m" puts the kickout out and zeroes the flip rate and
// the pose, so "b" then starts from rest at 3.2. The second "m" only pulls it in. From then on
// kickFlipMode is set with the kickout in, and that pair is what makes both flip keys dead.
TEST(RideControls, KickoutOutThenPulledInLocksTheFlips) {
    GameState g = inAir();
    g.frontFlipRate = 12;
    g.riderPose = 1;
    press(g, "m");
    EXPECT_EQ(g.kickoutActive, 1);
    EXPECT_EQ(g.kickFlipMode, 1);
    EXPECT_EQ(g.frontFlipRate, 0);
    EXPECT_EQ(g.riderPose, 0);

    // Flips with the kickout out are kick flips: the keys still turn the bike.
    press(g, "b");
    EXPECT_FLOAT_EQ(g.backFlipRate, 3.2f);

    press(g, "M");
    EXPECT_EQ(g.kickoutActive, 0) << "pulled in";
    EXPECT_EQ(g.kickFlipMode, 1) << "not a second kickout";
    EXPECT_EQ(g.backFlipRate, 0);

    press(g, " ");
    press(g, "b");
    EXPECT_EQ(g.frontFlipRate, 0);
    EXPECT_EQ(g.backFlipRate, 0);
}

// The limit is strict and holds for either direction: two rates of exactly 40 still let the
// kickout in, while 41 or 40.5 on one side keeps it out.
TEST(RideControls, KickoutStaysOutWhileAFlipTurnsFasterThan40) {
    struct Case {
        float front, back;
        int16_t kickoutAfter;
    } cases[] = {{40, 40, 0}, {41, 0, 1}, {0, 40.5f, 1}};
    for (const Case& c : cases) {
        GameState g = inAir();
        g.kickoutActive = 1;
        g.kickFlipMode = 1;
        g.frontFlipRate = c.front;
        g.backFlipRate = c.back;
        press(g, "m");
        EXPECT_EQ(g.kickoutActive, c.kickoutAfter) << c.front << "/" << c.back;
    }
}

TEST(RideControls, KickoutNeedsFlightAndNoFlipYet) {
    GameState flipped = inAir();
    flipped.backFlipCount = 1;
    GameState ground = onGround();
    for (GameState g : {flipped, ground}) {
        press(g, "m");
        EXPECT_EQ(g.kickoutActive, 0);
        EXPECT_EQ(g.kickFlipMode, 0);
    }
}

// One call applies the first waiting key and empties the queue, so the space bar is neither
// applied nor left for a later frame. The second call must also clear the key text: applying the
// old "b" again would raise the rate to 3.2 x 1.6 = 5.12.
TEST(RideControls, ReadTakesOneKeyAndLosesTheRest) {
    Machine m(makeHeadlessBackend(), MachineSetup{}, DataFolder::inMemory());
    GameState g = inAir();
    m.enterKey("b");
    m.enterKey(" ");
    readRiderControls(g, m);
    EXPECT_EQ(g.keyText, "b");
    EXPECT_FLOAT_EQ(g.backFlipRate, 3.2f);
    EXPECT_EQ(g.frontFlipRate, 0);
    EXPECT_FALSE(m.keyWaiting());

    readRiderControls(g, m);
    EXPECT_EQ(g.keyText, "");
    EXPECT_FLOAT_EQ(g.backFlipRate, 3.2f);
}

// Starts in the air, where the plain forms of these characters do act, so unchanged fields show
// that the whole key text is compared and not just its last byte.
TEST(RideControls, ExtendedKeysMatchNothing) {
    // An extended key whose scan code is a letter's byte is still no letter key.
    for (char c : {'b', 'q', 'm', 'h', ' ', '~'}) {
        GameState g = inAir();
        g.score = 10;
        press(g, keys::extended(c));
        EXPECT_EQ(g.backFlipRate, 0);
        EXPECT_EQ(g.frontFlipRate, 0);
        EXPECT_EQ(g.riderPose, 0);
        EXPECT_EQ(g.kickoutActive, 0);
        EXPECT_EQ(g.rollRatePositive, 0);
        EXPECT_EQ(g.score, 10);
    }
}

}  // namespace
