// Bike motion: turbo, rotation, the ride-out, the ramp, the take-off and the fall.
#include "ride/motion.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <iomanip>
#include <vector>

#include "platform/headless_backend.h"
#include "ride/landing.h"
#include "ride_support.h"
#include "state/numbers.h"

using ride_test::firstDraw;
using ride_test::inAir;
using ride_test::onGround;

namespace {

// Gives each test its own headless Machine, so draw counts start at zero and no test sees
// another's clock or random state. Tests that need known draws reseed it. The steps take the
// GameState and, where they need time or chance, this Machine.
class RideMotion : public ::testing::Test {
protected:
    // Changes just the start time and leaves the other setup fields at their defaults. The
    // midnight test uses it too, to start a second Machine late in the day.
    static MachineSetup at(double timeOfDay) {
        MachineSetup s;
        s.startTimeOfDay = timeOfDay;
        return s;
    }
    Machine m{makeHeadlessBackend(), at(1000.25), DataFolder::inMemory()};
};

// --- Turbo ---------------------------------------------------------------------

TEST_F(RideMotion, TurboChargesOnceASecondWithOneDraw) {
    const uint64_t seed = 42;
    m.seedRandom(seed);
    GameState g;
    g.turboMeter = 10;
    turboRefillStep(g, m);
    // Repeats the first draw on a separate generator with the same seed, so the expected gain is
    // worked out apart from the Machine. floor(u * 3) + 1 gives 1, 2 or 3.
    const int gain = static_cast<int>(std::floor(firstDraw(seed) * 3)) + 1;
    EXPECT_EQ(g.turboMeter, 10 + gain);
    EXPECT_DOUBLE_EQ(g.nextTurboTick, m.timeOfDay() + 1);
    EXPECT_EQ(m.draws(), 1);

    turboRefillStep(g, m);  // the same moment: not due
    EXPECT_EQ(m.draws(), 1);
    EXPECT_EQ(g.turboMeter, 10 + gain);

    // Sixty retraces make one second on this clock, so 61 put it just past the stored tick.
    m.waitRetrace(61);  // a little over a second later
    turboRefillStep(g, m);
    EXPECT_EQ(m.draws(), 2);
    // The second draw is not recomputed here; any gain is at least 1, so a rise is enough to show
    // that the charge happened.
    EXPECT_GT(g.turboMeter, 10 + gain);
}

// From 99 the first charge would reach 100 to 102, so the cap is met at once. The later passes,
// each more than a second apart, try to push a full meter further.
TEST_F(RideMotion, TurboMeterStopsAt100) {
    GameState g;
    g.turboMeter = 99;
    for (int i = 0; i < 5; ++i) {
        turboRefillStep(g, m);
        m.waitRetrace(61);
    }
    EXPECT_EQ(g.turboMeter, 100);
}

// In gameMode 1 the step must leave before it draws or sets the tick; a stray draw would shift the
// random sequence for whatever draws next.
TEST_F(RideMotion, SimulationNeverChargesTheTurbo) {
    GameState g;
    g.gameMode = 1;
    turboRefillStep(g, m);
    EXPECT_EQ(g.turboMeter, 0);
    EXPECT_EQ(g.nextTurboTick, 0);
    EXPECT_EQ(m.draws(), 0);
}

// The first charge at 86399.5 sets the tick to 86400.5, a time the wrapped clock can't reach. A
// plain "now >= tick" test would then stop charging for good, so the step has to notice the wrap:
// at 0.5 it charges again and sets the tick to 1.5.
TEST_F(RideMotion, TurboKeepsChargingAfterMidnight) {
    Machine late(makeHeadlessBackend(), at(86399.5), DataFolder::inMemory());
    GameState g;
    turboRefillStep(g, late);
    EXPECT_GT(g.nextTurboTick, 86400.0);
    const int16_t before = g.turboMeter;
    late.waitRetrace(60);  // the clock wraps to 0.5
    ASSERT_LT(late.timeOfDay(), 1.0);
    turboRefillStep(g, late);
    EXPECT_GT(g.turboMeter, before);
    EXPECT_DOUBLE_EQ(g.nextTurboTick, late.timeOfDay() + 1);
}

TEST(RideTurboBurn, MeterSetsTheSpeedUntilEmpty) {
    // The burning rows fit a speed of 40 + meterAfter / 4: a meter of 100 drops to 99 and gives 40
    // + 24.75 = 64.75, whatever the speed was. The last unit leaves 0, so the speed falls from 50
    // to 40 and the burn switches off in the same frame.
    struct Case {
        const char* what;
        int16_t mode, active, meter;
        float speed;
        int16_t meterAfter, activeAfter;
        float speedAfter;
    } cases[] = {
        {"full meter", 0, 1, 100, 30, 99, 1, 64.75f},
        {"last unit", 0, 1, 1, 50, 0, 0, 40},
        {"empty meter brings a slow bike up to 40", 0, 1, 0, 20, 0, 0, 40},
        {"not burning", 0, 0, 50, 30, 50, 0, 30},
        {"simulation", 1, 1, 50, 30, 50, 1, 30},
    };
    for (const Case& c : cases) {
        GameState g;
        g.gameMode = c.mode;
        g.turboActive = c.active;
        g.turboMeter = c.meter;
        g.speed = c.speed;
        turboBurnStep(g);
        EXPECT_EQ(g.turboMeter, c.meterAfter) << c.what;
        EXPECT_EQ(g.turboActive, c.activeAfter) << c.what;
        EXPECT_FLOAT_EQ(g.speed, c.speedAfter) << c.what;
    }
}

// --- Rotation ------------------------------------------------------------------

TEST_F(RideMotion, RotationWrapsATurnAndCountsIt) {
    // A turn counts when the angle goes past 360 either way, and the excess is kept: 355 + 10 =
    // 365 becomes 5. Landing exactly on 360 stays there until a later frame. Opposing rates are
    // netted first, so roll 0 + 3 - 4 gives -1.
    struct Case {
        const char* what;
        float pitch, front, back, roll, rollPos, rollNeg;
        float pitchAfter, rollAfter;
        int16_t fronts, backs, rolls;
    } cases[] = {
        {"forward flip", 355, 10, 0, 0, 0, 0, 5, 0, 1, 0, 0},
        {"exactly 360 is no flip yet", 350, 10, 0, 0, 0, 0, 360, 0, 0, 0, 0},
        {"backward flip", -355, 0, 10, 0, 0, 0, -5, 0, 0, 1, 0},
        {"roll up", 0, 0, 0, 358, 5, 0, 0, 3, 0, 0, 1},
        {"roll down", 0, 0, 0, -358, 0, 5, 0, -3, 0, 0, 1},
        {"net of both rates", 0, 5, 2, 0, 3, 4, 3, -1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        GameState g = inAir();
        g.pitch = c.pitch;
        g.frontFlipRate = c.front;
        g.backFlipRate = c.back;
        g.rollAngle = c.roll;
        g.rollRatePositive = c.rollPos;
        g.rollRateNegative = c.rollNeg;
        g.trickPoints = 0;
        rotationStep(g, m);
        EXPECT_FLOAT_EQ(g.pitch, c.pitchAfter) << c.what;
        EXPECT_FLOAT_EQ(g.rollAngle, c.rollAfter) << c.what;
        EXPECT_EQ(g.frontFlipCount, c.fronts) << c.what;
        EXPECT_EQ(g.backFlipCount, c.backs) << c.what;
        EXPECT_EQ(g.rollCount, c.rolls) << c.what;
        // A flip is worth 90 plus the speed, and inAir() rides at 40; a roll is a flat 12.
        EXPECT_EQ(g.trickPoints, (c.fronts + c.backs) * (90 + 40) + c.rolls * 12) << c.what;
    }
}

// The net rate of 6 takes the roll from 355 to 361. Without the pending stop the bike would keep
// the extra degree and go on rolling; with it the turn still counts, but the angle snaps to 0 and
// both rates are cleared.
TEST_F(RideMotion, PendingRollStopEndsTheRollAtItsTurn) {
    GameState g = inAir();
    g.rollAngle = 355;
    g.rollRatePositive = 8;
    g.rollRateNegative = 2;
    g.rollStopPending = 1;
    rotationStep(g, m);
    EXPECT_EQ(g.rollCount, 1);
    EXPECT_EQ(g.rollAngle, 0);
    EXPECT_EQ(g.rollRatePositive, 0);
    EXPECT_EQ(g.rollRateNegative, 0);
}

// One step takes off at most one turn, so a rate of 1000 leaves the pitch growing by 640 a frame,
// 25600 after 40 frames. The guard has to bring it back to 0 before the loop's limit of 100.
TEST_F(RideMotion, MasterRatesFlipEveryFrameUntilTheGuardResetsPitch) {
    GameState g = inAir();
    g.frontFlipRate = 1000;
    int frames = 0;
    do {
        rotationStep(g, m);
        ++frames;
    } while (g.pitch != 0 && frames < 100);
    EXPECT_EQ(g.pitch, 0);
    EXPECT_EQ(g.frontFlipCount, frames) << "one flip a frame, the reset frame too";
    EXPECT_GT(frames, 40);

    // At FLT_MAX neighbouring floats lie so far apart that taking off 360 changes nothing. Without
    // the guard the pitch would stay there, and further adding could reach infinity.
    GameState huge = inAir();
    huge.frontFlipRate = FLT_MAX;
    rotationStep(huge, m);
    EXPECT_EQ(huge.pitch, 0);
    // frontFlipRate is still FLT_MAX from the step above, so the two rates now oppose each other.
    huge.backFlipRate = FLT_MAX;
    rotationStep(huge, m);
    EXPECT_EQ(huge.pitch, 0) << "equal huge rates cancel, never NaN";
}

// --- Spin ----------------------------------------------------------------------

TEST(RideSpin, HalfTurnsInTheAirAndOnTheGround) {
    // spinStep grows by spinRate until it passes the half-turn mark; then it restarts at 0 and
    // facing moves by half a turn for 45 points. In the air the rate drops to a third, 3 to 1,
    // unless the bike has come round to face forwards, where the spin stops. On the ground facing
    // is cleared, no points are given and spinTurns is left alone.
    struct Case {
        const char* what;
        float height, step, rate, facing, turns;
        float stepAfter, rateAfter, facingAfter, turnsAfter;
        int16_t points;
    } cases[] = {
        {"part way", -100, 5, 1.2f, 0, 0, 6.2f, 1.2f, 0, 0, 0},
        {"half turn in the air", -100, 11.5f, 3, 0, 0, 0, 1, 0.5f, 0.5f, 45},
        {"coming round forwards stops", -100, 11, 3, 0.5f, 0.5f, 0, 0, 1, 1, 45},
        {"the other way", -100, -11, -1.5f, 0, 0, 0, -0.5f, -0.5f, -0.5f, 45},
        {"turning back keeps spinTurns", -100, -11, -3, 1, 1, 0, -1, 0.5f, 1, 45},
        {"on the ground clears", 0, 11, 3, 0.5f, 0.5f, 0, 0, 0, 0.5f, 0},
    };
    for (const Case& c : cases) {
        GameState g = inAir();
        g.height = c.height;
        g.spinStep = c.step;
        g.spinRate = c.rate;
        g.spinFacing = c.facing;
        g.spinTurns = c.turns;
        g.trickPoints = 0;
        spinRotationStep(g);
        EXPECT_FLOAT_EQ(g.spinStep, c.stepAfter) << c.what;
        EXPECT_FLOAT_EQ(g.spinRate, c.rateAfter) << c.what;
        EXPECT_FLOAT_EQ(g.spinFacing, c.facingAfter) << c.what;
        EXPECT_FLOAT_EQ(g.spinTurns, c.turnsAfter) << c.what;
        EXPECT_EQ(g.trickPoints, c.points) << c.what;
    }
}

// --- Ride-out ------------------------------------------------------------------

TEST_F(RideMotion, RideOutLevelsTheShortWayRound) {
    // The bike levels by 10 degrees a frame towards the nearer end of the turn. From 330 the
    // ride-out reaches 360, which is not yet a wrap, then 370; on the next frame rotationStep
    // wraps that to 10 and rideOutStep takes off the last 10. The countdown waits while the bike
    // is tilted, so just the frame that reaches 0 is counted.
    struct Case {
        float pitch;
        std::vector<float> seen;  // pitch after each frame's rideOutStep
        int levelFrames;          // frames counted off by the end
    } cases[] = {
        {330, {340, 350, 360, 370, 0}, 1},
        {60, {50, 40, 30, 20, 10, 0}, 1},
        {-20, {350, 360, 370, 0}, 1},  // a turn is added first
    };
    for (const Case& c : cases) {
        GameState g;
        g.pitch = c.pitch;
        g.rideOutFrames = 20;
        g.rampTilt = -20;
        // rotationStep has to run before rideOutStep, as the wrap from 370 to 10 is what lets the
        // ride-out finish at 0.
        for (float expected : c.seen) {
            rotationStep(g, m);
            rideOutStep(g, m);
            EXPECT_FLOAT_EQ(g.pitch, expected) << "from " << c.pitch;
        }
        EXPECT_EQ(g.frontFlipCount, 0) << "the wrap past 360 is no flip";
        EXPECT_EQ(g.trickPoints, 0);
        EXPECT_EQ(g.rideOutFrames, 20 - c.levelFrames) << "from " << c.pitch;
        EXPECT_EQ(g.rampTilt, 0);
    }
}

TEST_F(RideMotion, RideOutTurnsTheSpinRound) {
    // A bike facing backwards is turned on the way it was already going, by 4 a frame forwards or
    // 2 the other way; from rest it is first nudged to 1. A bike facing forwards but part way
    // round moves by 3. The last 0 comes from spinRotationStep, which sees the finished half turn
    // on the following frame and clears the facing, since the bike is on the ground.
    struct Case {
        const char* what;
        float facing, step;
        std::vector<float> steps;  // spinStep after each frame's ride-out
    } cases[] = {
        {"landed backwards", 0.5f, 0, {1, 5, 9, 13, 0}},
        {"backwards the other way", -0.5f, -2, {-4, -6, -8, -10, -12, 0}},
        {"forwards part way round", 0, -5, {-8, -11, -14, 0}},
        {"forwards and square", 0, 0, {0, 0}},
    };
    for (const Case& c : cases) {
        GameState g;
        g.rideOutFrames = 20;
        g.spinFacing = c.facing;
        g.spinStep = c.step;
        std::vector<float> steps;
        for (std::size_t frame = 0; frame < c.steps.size(); ++frame) {
            spinRotationStep(g);  // in orientBike, before the ride-out
            rideOutStep(g, m);
            steps.push_back(g.spinStep);
        }
        EXPECT_EQ(steps, c.steps) << c.what;
        EXPECT_EQ(g.spinFacing, 0) << c.what;
    }
}

// The countdown going from 1 to 0 is what moves the track back to 0 and draws the new height.
// Earlier frames and later calls must not draw, or the ramp would change under the bike and the
// random sequence would shift.
TEST_F(RideMotion, RideOutPlacesTheNextRampWithOneDraw) {
    const uint64_t seed = 7;
    m.seedRandom(seed);
    GameState g;
    g.trackPos = 1500;
    g.rideOutFrames = 2;
    rideOutStep(g, m);
    EXPECT_EQ(g.rideOutFrames, 1);
    EXPECT_EQ(g.trackPos, 1500);
    EXPECT_EQ(m.draws(), 0);

    rideOutStep(g, m);
    EXPECT_EQ(g.rideOutFrames, 0);
    EXPECT_EQ(g.trackPos, 0);
    EXPECT_EQ(g.rampHeight, static_cast<int>(std::floor(firstDraw(seed) * 100)) + 80);
    EXPECT_EQ(m.draws(), 1);

    rideOutStep(g, m);  // idle once the ramp is placed
    EXPECT_EQ(m.draws(), 1);
}

// floor(u * 100) + 80 has 100 outcomes. The chance that 2000 even draws miss a given one is about
// 2 in a billion, so both ends of the range can be checked exactly.
TEST_F(RideMotion, NewRampHeightsStayIn80To179) {
    int low = 1000, high = 0;
    for (int i = 0; i < 2000; ++i) {
        GameState g;
        g.rideOutFrames = 1;
        rideOutStep(g, m);
        low = std::min<int>(low, g.rampHeight);
        high = std::max<int>(high, g.rampHeight);
    }
    EXPECT_EQ(low, 80);
    EXPECT_EQ(high, 179);
}

// --- Ramp ----------------------------------------------------------------------

TEST(RideRamp, ApproachTiltDependsOnFramesInTheWindow) {
    // Each frame that starts in the window before the ramp tilts the bike by a further -10, down
    // to -40. How many frames fall there depends on the speed: at 15 there are three, giving -30,
    // while at 10 there are five and the limit holds the tilt at -40.
    struct Case {
        float speed, tilt;
    } cases[] = {
        {15, -30},  // 555, 570, 585
        {40, -10},  // 520, 560
        {59, -10},  // 531, 590
        {60, 0},    // 540, 600: the window is stepped over
        {10, -40},  // 550 .. 590: held at -40
    };
    for (const Case& c : cases) {
        GameState g = onGround();
        g.trackPos = 0;
        g.speed = c.speed;
        // rampStep judges the position before advanceTrack moves it, as the positions in the table
        // assume. Stopping at 600 keeps the check to the approach.
        while (g.trackPos < 600) {
            rampStep(g);
            advanceTrack(g);
        }
        EXPECT_FLOAT_EQ(g.rampTilt, c.tilt) << "speed " << c.speed;
    }
}

// Besides the last* fields, the approach clears the live rollCount and the first message line. The
// spin text is left for the climb to clear, so it stays on show a little longer.
TEST(RideRamp, ApproachClearsTheLastTricksDisplay) {
    GameState g = onGround();
    g.trackPos = 545;  // in the window, short of this frame's foot at 570
    g.lastTrickPoints = 12;
    g.landingPercent = 80;
    g.lastBackFlips = 1;
    g.lastFrontFlips = 2;
    g.lastRollCount = 3;
    g.rollCount = 3;
    g.messageLine1 = "Yeah!";
    g.spinText = " 180";
    rampStep(g);
    EXPECT_FLOAT_EQ(g.rampTilt, -10);
    EXPECT_EQ(g.height, 0);
    EXPECT_EQ(g.lastTrickPoints, 0);
    EXPECT_EQ(g.landingPercent, 0);
    EXPECT_EQ(g.lastBackFlips, 0);
    EXPECT_EQ(g.lastFrontFlips, 0);
    EXPECT_EQ(g.lastRollCount, 0);
    EXPECT_EQ(g.rollCount, 0);
    EXPECT_EQ(g.messageLine1, "");
    EXPECT_EQ(g.spinText, " 180") << "the read-out waits for the climb";
}

// Heights are negative upwards, so a speed of 30 climbs 30 * 2 / 3 = 20 and gives -20. The trick
// state has to be cleared here, before take-off, or spins and poses from the last jump would carry
// over into the next.
TEST(RideRamp, ClimbRisesTwoThirdsOfTheScrollAndClearsTheTricks) {
    GameState g = onGround();
    g.trackPos = 571;  // 600 - 30 = 570 is the foot this frame
    g.spinTurns = 1.5f;
    g.spinFacing = 0.5f;
    g.riderPose = 2;
    g.kickFlipMode = 1;
    g.rollStopPending = 1;
    g.spinText = " 540";
    g.lastBackFlips = 3;
    rampStep(g);
    EXPECT_FLOAT_EQ(g.height, -20);
    EXPECT_EQ(g.spinTurns, 0);
    EXPECT_EQ(g.spinFacing, 0);
    EXPECT_EQ(g.riderPose, 0);
    EXPECT_EQ(g.kickFlipMode, 0);
    EXPECT_EQ(g.rollStopPending, 0);
    EXPECT_EQ(g.spinText, "");
    EXPECT_EQ(g.lastBackFlips, 0);
}

// riderPose is set to 1 as a probe: a climbing frame resets it to 0, so finding it unchanged shows
// that the climb was skipped altogether, not merely that the height came out the same.
TEST(RideRamp, NoClimbBeforeTheFootOrOnceUpOrInTheAir) {
    struct Case {
        const char* what;
        int16_t trackPos, jumpTimer, rideOut;
        float height;
    } cases[] = {
        {"before the foot", 569, -1, 0, 0},
        {"at the top", 700, -1, 0, -150},
        {"rising", 900, 12, 0, -200},
        {"riding out", 580, -1, 5, 0},
    };
    for (const Case& c : cases) {
        GameState g = onGround();
        g.trackPos = c.trackPos;
        g.jumpTimer = c.jumpTimer;
        g.rideOutFrames = c.rideOut;
        g.height = c.height;
        g.riderPose = 1;
        rampStep(g);
        EXPECT_EQ(g.height, c.height) << c.what;
        EXPECT_EQ(g.riderPose, 1) << c.what;
    }
}

// --- Take-off, climb and fall ----------------------------------------------------

TEST_F(RideMotion, TakeOffWorkedFigure) {
    // The climb time is speed / 4 + rampHeight / 9, here 10 + 16.67, rounded to 27. The bike
    // starts from -150, the full ramp height, and past the lip at 825, which take-off requires.
    GameState g = onGround();
    g.speed = 40;
    g.rampHeight = 150;
    g.trackPos = 900;
    g.height = -150;
    g.rampTilt = -10;
    jumpStep(g, m);
    // jumpTimer = nearest(10 + 16.67) = 27, then one frame of climb.
    EXPECT_EQ(g.jumpTimer, 26);
    EXPECT_GE(g.trickPoints, 4);  // nearest(27 / 7), perhaps one more by chance
    EXPECT_LE(g.trickPoints, 5);
    // Take-off hands the ramp's tilt over to the pitch, so the bike leaves the lip at the angle it
    // climbed with.
    EXPECT_EQ(g.pitch, -10);
    EXPECT_EQ(g.rampTilt, 0);
    // A rising frame lifts the bike by 0.9 times the timer before the timer goes down. Over the
    // whole climb that is 0.9 * (27 + 26 + ... + 1) = 0.9 * 378 = 340.2, which takes -150 to
    // -490.2. The timer then becomes -2, which marks the fall.
    EXPECT_FLOAT_EQ(g.height, -150 - 0.9f * 27);
    int frames = 1;
    while (g.jumpTimer != -2 && frames < 100) {
        jumpStep(g, m);
        ++frames;
    }
    EXPECT_EQ(frames, 27);
    EXPECT_EQ(m.draws(), 27) << "one draw a rising frame";
    EXPECT_NEAR(g.height, -490.2, 1e-3);
    jumpStep(g, m);  // falling: the step is over for this jump
    EXPECT_EQ(m.draws(), 27);
    EXPECT_NEAR(g.height, -490.2, 1e-3);
}

// The two seeds are searched so that the first "1 in 10" draw hits for one and misses for the
// other. A timer of 10 means the bike is already rising, so no take-off points mix into the
// result.
TEST_F(RideMotion, RisingFramesEarnAPointOneTimeInTen) {
    const uint64_t hit = ride_test::seedFor({{10, true}});
    const uint64_t miss = ride_test::seedFor({{10, false}});
    for (uint64_t seed : {hit, miss}) {
        m.seedRandom(seed);
        GameState g = inAir();
        g.jumpTimer = 10;
        g.trickPoints = 7;
        jumpStep(g, m);
        EXPECT_EQ(g.trickPoints, seed == hit ? 8 : 7);
    }
}

// 900 is past the lip, but a height of 140 is short of the 150 ramp, so jumpStep waits without
// drawing. One more climb of 20 overshoots to -160 and the next jumpStep takes off. The timer
// comes from rampHeight, not the height reached: 160 would have given 25 instead of 24.
TEST_F(RideMotion, BelowTheTopAtTheLipTheBikeKeepsClimbing) {
    GameState g = onGround();
    g.trackPos = 900;
    g.height = -140;
    jumpStep(g, m);
    EXPECT_EQ(g.jumpTimer, -1);
    EXPECT_EQ(m.draws(), 0);
    rampStep(g);
    EXPECT_FLOAT_EQ(g.height, -160);
    jumpStep(g, m);
    EXPECT_EQ(g.jumpTimer, 23);  // nearest(7.5 + 16.67) = 24, less this frame
}

// The climb time has to be limited before it goes into the 16-bit timer; a huge speed would
// otherwise not fit. Here FLT_MAX ends at 32767.
TEST_F(RideMotion, ClimbLengthFollowsTheSpeedAndSaturatesItsField) {
    struct Case {
        float speed;
        int16_t rampHeight;
        int16_t timer;  // at take-off
    } cases[] = {
        {40, 150, 27},
        {64.75f, 179, 36},                        // a full turbo
        {static_cast<float>(64.75 * 1.15), 179, 39},  // and a press of gas on top
        {1000, 150, 267},    // 250 + 16.67
        {FLT_MAX, 80, 32767},
    };
    for (const Case& c : cases) {
        GameState g = onGround();
        g.speed = c.speed;
        g.rampHeight = c.rampHeight;
        // The largest track position puts the bike past the lip in every row, and the height below
        // is exactly the ramp's top, so the first jumpStep takes off.
        g.trackPos = 32767;
        g.height = static_cast<float>(-c.rampHeight);
        jumpStep(g, m);
        // The take-off frame already counts as a rising frame, so the timer reads one less than
        // the climb length.
        EXPECT_EQ(g.jumpTimer, c.timer - 1) << "speed " << c.speed;
        // Take-off earns a seventh of the climb time, rounded: 267 / 7 = 38.14 gives 38. The
        // 1-in-10 bonus may add one point in the same call, and as the draw is not fixed here both
        // totals are accepted.
        const int64_t base = nearest(c.timer / 7.0);
        EXPECT_TRUE(g.trickPoints == base || g.trickPoints == base + 1) << g.trickPoints;
    }
}

TEST(RideFall, SinksFourPercentOfTheWayToThe800Line) {
    struct Case {
        float height, after;
    } cases[] = {
        {-490.2f, static_cast<float>(-490.2f + (800 - 490.2f) * 0.04)},
        {-100, -72},
        {-799, static_cast<float>(-799 + 0.04)},  // a jump topping just below 800 falls as always
        {-800, -799},                              // on the line: at least a pixel
        {-810, -809},
        {-1000, -992},                             // the mirror of the normal fall
    };
    for (const Case& c : cases) {
        GameState g;
        g.jumpTimer = -2;
        g.height = c.height;
        fallStep(g);
        EXPECT_FLOAT_EQ(g.height, c.after) << "from " << c.height;
    }
    // A positive timer means the bike is still rising, so fallStep must leave the height to
    // jumpStep.
    GameState rising;
    rising.jumpTimer = 3;
    rising.height = -300;
    fallStep(rising);
    EXPECT_EQ(rising.height, -300);
}

// Above the line the distance shrinks by 4 per cent a frame until the one-pixel floor takes over
// at 25 pixels. Even from -FLT_MAX that takes about 2100 frames, so the limit of 5000 catches a
// bike that hangs without cutting off a slow fall.
TEST(RideFall, ABikeHigherThan800ComesDown) {
    for (float start : {-801.0f, -1000.0f, -50000.0f, -FLT_MAX}) {
        GameState g;
        g.jumpTimer = -2;
        g.height = start;
        int frames = 0;
        while (g.height < 0 && frames < 5000) {
            fallStep(g);
            ++frames;
        }
        EXPECT_GE(g.height, 0) << "from " << start;
        EXPECT_LT(frames, 5000);
    }
}

// Just under the 800 line four per cent of the way is below the height's single
// precision; a bike sinking from above 800 by whole pixels can stop right there.
TEST(RideFall, ABikeAHairUnderThe800LineStillComesDown) {
    // One pixel down from the float next to -801 lands one float step short of -800, the spot
    // where a bike could get stuck.
    std::vector<float> starts{std::nextafter(-801.0f, 0.0f), -799.9995f};
    float h = -800.0f;
    // Floats just under 800 are about 0.00006 apart. Four per cent of a distance of k steps rounds
    // away until 0.04 * k passes one half, so 1 to 12 steps would not move at all, and 13 (0.52)
    // is the first that does.
    for (int ulps = 1; ulps <= 13; ++ulps) starts.push_back(h = std::nextafter(h, 0.0f));
    for (float start : starts) {
        GameState g;
        g.jumpTimer = -2;
        g.height = start;
        int frames = 0;
        while (g.height < 0 && frames < 5000) {
            fallStep(g);
            ++frames;
        }
        EXPECT_GE(g.height, 0) << "from " << std::setprecision(9) << start;
        // Growing by 4 per cent a frame, a distance of 13 float steps needs about 350 frames to
        // reach 800, so this limit leaves little time for getting away from the line.
        EXPECT_LT(frames, 400) << "from " << std::setprecision(9) << start;
    }
}

// 100 + 30.5 = 130.5 rounds down to 130, while 101 + 30.5 = 131.5 rounds up to 132. Sums past the
// 16-bit range stay at 32767; a wrap to a negative position would put the bike back before the
// ramp.
TEST(RideTrack, AdvanceRoundsHalvesToEvenAndSaturates) {
    struct Case {
        int16_t pos;
        float speed;
        int16_t after;
    } cases[] = {
        {100, 30.5f, 130}, {101, 30.5f, 132}, {0, 40, 40}, {32760, 100, 32767}, {32767, FLT_MAX, 32767},
    };
    for (const Case& c : cases) {
        GameState g;
        g.trackPos = c.pos;
        g.speed = c.speed;
        advanceTrack(g);
        EXPECT_EQ(g.trackPos, c.after) << c.pos << " + " << c.speed;
    }
}

TEST_F(RideMotion, AMasterSpeedJumpTakesOffFromASaturatedTrackAndLands) {
    // A whole jump at a speed no cap holds, in frame order: the climb saturates at
    // 32767 frames, tops out far above 800 pixels, and the bike still comes down.
    GameState g = onGround();
    g.masterMode = 1;
    g.speed = 1e9f;
    g.trackPos = 0;
    int frames = 0;
    bool tookOff = false;
    // The climb can last 32767 frames and the 4 per cent fall needs well under a thousand more,
    // even from a billion pixels, so 40000 is enough for a whole jump.
    while (frames < 40000 && g.rideOutFrames == 0) {
        rideOutStep(g, m);
        rampStep(g);
        jumpStep(g, m);
        fallStep(g);
        if (g.jumpTimer > 0) tookOff = true;
        // Landing is done by hand because the loop runs just the motion steps. Setting
        // rideOutFrames also ends the loop.
        if (g.jumpTimer == -2 && g.height >= 0) {
            g.height = 0;
            g.jumpTimer = -1;
            g.rideOutFrames = 20;  // what the landing does
        }
        advanceTrack(g);
        ++frames;
        // Checked on each frame so that an overflow is reported where it first appears, not after
        // the later steps have worked on it.
        ASSERT_TRUE(std::isfinite(g.height));
    }
    EXPECT_TRUE(tookOff);
    EXPECT_EQ(g.rideOutFrames, 20) << "landed within " << frames << " frames";
}

}  // namespace
