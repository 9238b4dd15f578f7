// The machine: retrace clock, time of day, key buffer, scripted keys, random numbers.
#include <gtest/gtest.h>

#include <cmath>

#include "gfx/headless_backend.h"
#include "gfx/machine.h"
#include "gfx/random.h"

namespace {

// Marks the machine as scripted even when the list is empty, so a test without keys runs under the
// same rules. The clock is in seconds since midnight.
Machine scriptedMachine(std::vector<ScriptKey> script, double clock = 0) {
    MachineSetup setup;
    setup.script = std::move(script);
    setup.scripted = true;
    setup.startTimeOfDay = clock;
    return Machine(makeHeadlessBackend(), std::move(setup));
}

TEST(MachineClock, WaitsAdvanceTheTickAndTheTimeOfDay) {
    Machine m = scriptedMachine({}, 100.0);
    // Waits of zero or fewer retraces return without moving the tick.
    m.waitRetrace(0);
    m.waitRetrace(-3);
    EXPECT_EQ(m.tick(), 0);
    m.waitRetrace(59);
    // Showing a page takes one retrace itself: 59 + 1 = 60 ticks, which is one second, so the
    // clock goes from 100 to 101.
    m.showPage(1);
    EXPECT_EQ(m.tick(), 60);
    EXPECT_EQ(m.screen.shownPage, 1);
    EXPECT_DOUBLE_EQ(m.timeOfDay(), 101.0);
}

TEST(MachineClock, TimeOfDayWrapsAtMidnight) {
    // Sixty ticks add one second: 86399.5 + 1 = 86400.5, and taking off the 86400 seconds of a day
    // leaves 0.5.
    Machine m = scriptedMachine({}, 86399.5);
    m.waitRetrace(60);
    EXPECT_NEAR(m.timeOfDay(), 0.5, 1e-9);
}

TEST(MachineClock, MaxTicksEndsTheProgramAfterThatRetrace) {
    MachineSetup setup;
    setup.maxTicks = 5;
    Machine m(makeHeadlessBackend(), setup);
    m.waitRetrace(4);
    try {
        // The fifth retrace is counted before the exception leaves, so the tick reads 5 and not 4.
        m.waitRetrace(1);
        FAIL() << "no end at the limit";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.status, 0);
        EXPECT_EQ(m.tick(), 5);
    }
}

TEST(MachineKeys, ScriptedKeysEnterAtTheirTickInOrder) {
    // The script is out of order on purpose: keys are taken by tick, and those with equal ticks
    // keep their order in the list.
    Machine m = scriptedMachine({{3, false, "b"}, {1, false, "a"}, {3, false, "c"}});
    EXPECT_FALSE(m.keyWaiting());
    m.waitRetrace(1);
    EXPECT_EQ(m.readKey(), "a");
    // Reading an empty buffer returns an empty string and does not wait.
    EXPECT_EQ(m.readKey(), "");
    m.waitRetrace(1);
    EXPECT_FALSE(m.keyWaiting());
    m.waitRetrace(1);
    EXPECT_EQ(m.readKey(), "b");  // same tick: file order
    EXPECT_EQ(m.readKey(), "c");
}

TEST(MachineKeys, KeysAtTickZeroAreWaitingFromTheStart) {
    Machine m = scriptedMachine({{0, false, "x"}});
    EXPECT_EQ(m.readKey(), "x");
}

TEST(MachineKeys, PassKeysEnterAtTheStartOfTheirPass) {
    Machine m = scriptedMachine({{2, true, "q"}, {1, true, "z"}});
    m.beginPass();
    EXPECT_EQ(m.readKey(), "z");
    EXPECT_FALSE(m.keyWaiting());
    // Retraces alone do not release a pass key: "q" stays back until the second beginPass, however
    // many ticks go by.
    m.waitRetrace(3);
    EXPECT_FALSE(m.keyWaiting());
    m.beginPass();
    EXPECT_EQ(m.pass(), 2);
    EXPECT_EQ(m.readKey(), "q");
}

TEST(MachineKeys, TheBufferHoldsSixteenKeysAndLosesTheRest) {
    Machine m = scriptedMachine({});
    // Twenty keys, "a" to "t", go in unread. The first sixteen stay, up to "p", and the newest
    // four are dropped, so a full buffer never overwrites older keys.
    for (int i = 0; i < 20; ++i) m.pushTestKey(std::string(1, static_cast<char>('a' + i)));
    std::string got;
    while (m.keyWaiting()) got += m.readKey();
    EXPECT_EQ(got, "abcdefghijklmnop");
}

TEST(MachineKeys, WaitForKeyPollsOncePerRetrace) {
    Machine m = scriptedMachine({{7, false, keys::extended(keys::kScanUp)}});
    EXPECT_EQ(m.waitForKey(), keys::extended(keys::kScanUp));
    EXPECT_EQ(m.tick(), 7);
}

TEST(MachineKeys, WaitingWithNoScriptedKeysLeftEndsAHeadlessRun) {
    Machine m = scriptedMachine({{2, false, "a"}});
    m.waitRetrace(2);
    // Throws away the "a" that arrived at tick 2. With nothing buffered and nothing left in the
    // script, a headless wait could never finish, so the machine ends the program with status 0
    // and a reason.
    m.discardKeys();
    try {
        m.waitForKey();
        FAIL() << "the wait never ended";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.status, 0);
        EXPECT_FALSE(end.reason.empty());
    }
}

TEST(MachineKeys, AHeadlessRunWithoutLimitEndsAnHourOfTicksAfterItsLastKey) {
    Machine m = scriptedMachine({{100, false, "a"}});
    try {
        // The wait asks for far more than the limit, which falls at tick 100 + 3600 = 3700, so the
        // exception has to come from inside a single long wait.
        m.waitRetrace(100000);
        FAIL();
    } catch (const ProgramEnd&) {
        EXPECT_EQ(m.tick(), 100 + 3600);
    }
}

// A key scripted for the largest tick a script can name: the hour after it lies past
// the end of the 64-bit tick count, so the run goes on instead of wrapping to a limit.
TEST(MachineKeys, AKeyAtTheLastPossibleTickLeavesTheRunUnlimited) {
    Machine m = scriptedMachine({{INT64_MAX, false, "a"}, {1, false, "b"}});
    // 5000 ticks go past 1 + 3600 = 3601, so the run would stop here if the limit were taken from
    // "b", the earlier key, alone.
    EXPECT_NO_THROW(m.waitRetrace(5000));
    EXPECT_EQ(m.readKey(), "b");
    EXPECT_EQ(m.readKey(), "");
}

TEST(MachineRandom, SplitMixGivesTheKnownSequence) {
    // Reference values of SplitMix64 seeded with 1234567.
    SplitMix64 r{1234567};
    EXPECT_EQ(r.next(), 6457827717110365317ULL);
    EXPECT_EQ(r.next(), 3203168211198807973ULL);
    EXPECT_EQ(r.next(), 9817491932198370423ULL);
}

TEST(MachineRandom, UniformDrawsAreCountedFromEachSeeding) {
    Machine m = scriptedMachine({});
    m.seedRandom(42);
    double first = m.uniform();
    EXPECT_GE(first, 0.0);
    EXPECT_LT(first, 1.0);
    for (int i = 0; i < 1000; ++i) {
        // Each call costs one draw, so with the first uniform the count comes to 1 + 1000 = 1001.
        // Both ends of the range, 1 and 15, are allowed.
        int r = m.oneIn(15);
        ASSERT_GE(r, 1);
        ASSERT_LE(r, 15);
    }
    EXPECT_EQ(m.draws(), 1001);
    // Seeding again sets the count back to zero and restarts the sequence, so the same seed gives
    // exactly the same first number.
    m.seedRandom(42);
    EXPECT_EQ(m.draws(), 0);
    EXPECT_EQ(m.uniform(), first);
}

TEST(MachineRandom, TheFirstRunTakesTheSeedAndRestartsTakeTheClock) {
    MachineSetup setup;
    setup.firstSeed = 99;
    setup.startTimeOfDay = 1000.25;
    Machine m(makeHeadlessBackend(), setup);
    m.beginRun();
    EXPECT_EQ(m.run(), 1);
    EXPECT_EQ(m.seed(), 99u);
    // Thirty ticks are half a second: 1000.25 + 0.5 = 1000.75. The given seed serves the first run
    // only; the second takes its seed from the clock in thousandths of a second.
    m.waitRetrace(30);
    m.beginRun();
    EXPECT_EQ(m.run(), 2);
    EXPECT_EQ(m.seed(), 1000750u);  // INT(1000.75 x 1000)
}

TEST(MachineBell, BellsAreCounted) {
    Machine m = scriptedMachine({});
    m.bell();
    m.bell();
    EXPECT_EQ(m.beeps(), 2);
}

}  // namespace
