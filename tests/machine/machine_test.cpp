// The machine: retrace clock, time of day, key buffer, random numbers, bell.
#include "machine/machine.h"

#include <gtest/gtest.h>

#include <cmath>

#include "fake_backend.h"
#include "machine/random.h"
#include "platform/headless_backend.h"
#include "scripted_machine.h"

namespace {

TEST(MachineClock, WaitsAdvanceTheTickAndTheTimeOfDay) {
    ScriptedMachine sm = scriptedMachine({}, 100.0);
    Machine& m = *sm;
    m.waitRetrace(0);
    m.waitRetrace(-3);
    EXPECT_EQ(m.tick(), 0);
    m.waitRetrace(59);
    m.showPage(1);
    EXPECT_EQ(m.tick(), 60);
    EXPECT_EQ(m.screen.shownPage, 1);
    EXPECT_DOUBLE_EQ(m.timeOfDay(), 101.0);
}

TEST(MachineClock, TimeOfDayWrapsAtMidnight) {
    ScriptedMachine sm = scriptedMachine({}, 86399.5);
    Machine& m = *sm;
    m.waitRetrace(60);
    EXPECT_NEAR(m.timeOfDay(), 0.5, 1e-9);
}

// A machine started at a later tick (a run cut from a longer recording) has, tick for
// tick, the very times of day of the one that counted there from 0, and seeds from the
// time of its first tick; its back end still counts its wall clock from 0.
TEST(MachineClock, AStartTickGivesTheSameTimesOfDayBitForBit) {
    const double clock = 50000.123;
    FakeMachine whole(MachineSetup{clock, std::nullopt});
    whole.machine->waitRetrace(418);
    MachineSetup later{clock, std::nullopt};
    later.startTick = 418;
    std::vector<int64_t> ticks;
    FakeMachine cutMachine(later);
    cutMachine.backend->waitedTicks = &ticks;
    Machine& cut = *cutMachine.machine;
    EXPECT_EQ(cut.tick(), 418);
    EXPECT_EQ(firstSeedOf(later),
              static_cast<uint64_t>(std::floor(whole.machine->timeOfDay() * 1000)));
    for (int i = 0; i < 5000; ++i) {
        ASSERT_EQ(cut.timeOfDay(), whole.machine->timeOfDay()) << "tick " << cut.tick();
        cut.waitRetrace(1);
        whole.machine->waitRetrace(1);
    }
    ASSERT_EQ(ticks.size(), 5000u);
    EXPECT_EQ(ticks.front(), 1);
    EXPECT_EQ(ticks.back(), 5000);
}

// The counter stops the program at the largest tick instead of wrapping round to the
// most negative one (which would leave every limit behind for ever).
TEST(MachineClock, TheCounterEndsTheProgramAtItsLastTickAndNeverWraps) {
    MachineSetup setup;
    setup.startTick = INT64_MAX - 2;
    FakeMachine fake(setup);
    Machine& m = *fake.machine;
    m.waitRetrace(2);
    EXPECT_EQ(m.tick(), INT64_MAX);
    try {
        m.waitRetrace(1);
        FAIL() << "the counter went past its end";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.status, 1);
        EXPECT_NE(end.reason.find("retrace counter"), std::string::npos) << end.reason;
    }
    EXPECT_EQ(m.tick(), INT64_MAX);
}

TEST(MachineKeys, TheBufferHoldsSixteenKeysAndLosesTheRest) {
    ScriptedMachine sm = scriptedMachine({});
    Machine& m = *sm;
    for (int i = 0; i < 20; ++i) m.enterKey(std::string(1, static_cast<char>('a' + i)));
    std::string got;
    while (m.keyWaiting()) got += m.readKey();
    EXPECT_EQ(got, "abcdefghijklmnop");
}

// A key scripted for the largest tick a script can name: the hour after it lies past
// the end of the 64-bit tick count, so the run goes on instead of wrapping to a limit.
TEST(MachineRandom, SplitMixGivesTheKnownSequence) {
    // Reference values of SplitMix64 seeded with 1234567.
    SplitMix64 r{1234567};
    EXPECT_EQ(r.next(), 6457827717110365317ULL);
    EXPECT_EQ(r.next(), 3203168211198807973ULL);
    EXPECT_EQ(r.next(), 9817491932198370423ULL);
}

TEST(MachineRandom, UniformDrawsAreCountedFromEachSeeding) {
    ScriptedMachine sm = scriptedMachine({});
    Machine& m = *sm;
    m.seedRandom(42);
    double first = m.uniform();
    EXPECT_GE(first, 0.0);
    EXPECT_LT(first, 1.0);
    for (int i = 0; i < 1000; ++i) {
        int r = m.oneIn(15);
        ASSERT_GE(r, 1);
        ASSERT_LE(r, 15);
    }
    EXPECT_EQ(m.draws(), 1001);
    m.seedRandom(42);
    EXPECT_EQ(m.draws(), 0);
    EXPECT_EQ(m.uniform(), first);
}

TEST(MachineRandom, TheFirstRunTakesTheSeedAndRestartsTakeTheClock) {
    MachineSetup setup;
    setup.firstSeed = 99;
    setup.startTimeOfDay = 1000.25;
    Machine m(makeHeadlessBackend(), setup, DataFolder::inMemory());
    m.beginRun();
    EXPECT_EQ(m.run(), 1);
    EXPECT_EQ(m.seed(), 99u);
    m.waitRetrace(30);
    m.beginRun();
    EXPECT_EQ(m.run(), 2);
    EXPECT_EQ(m.seed(), 1000750u);  // INT(1000.75 x 1000)
}

// The ride of the day: every run starts as the first, with its seed and its time of day,
// whatever tick it starts at (a run cut from a longer recording too).
TEST(MachineRandom, ARideOfTheDayStartsEveryRunAfresh) {
    for (int64_t startTick : {0, 418}) {
        MachineSetup setup;
        setup.firstSeed = 99;
        setup.startTimeOfDay = 86399.5;
        setup.startTick = startTick;
        setup.rideDay = 20822;
        Machine m(makeHeadlessBackend(), setup, DataFolder::inMemory());
        for (int run = 1; run <= 3; ++run) {
            m.beginRun();
            EXPECT_EQ(m.run(), run);
            EXPECT_EQ(m.seed(), 99u);
            EXPECT_EQ(m.timeOfDay(), 86399.5) << "run " << run;
            m.uniform();
            m.waitRetrace(60);
            EXPECT_EQ(m.timeOfDay(), 0.5) << "the clock still wraps at midnight";
        }
    }
}

// Play begins (the options screen left): a ride of the day starts again from its seed and
// its time of day, however many ticks and draws the title and options screens took; any
// other run goes on with its numbers and its clock as they are.
TEST(MachineRandom, PlayOfARideOfTheDayStartsAfreshWhateverCameBefore) {
    for (const bool daily : {true, false}) {
        for (const int before : {2, 40, 3000}) {
            MachineSetup setup;
            setup.firstSeed = 99;
            setup.startTimeOfDay = 86399.5;
            if (daily) setup.rideDay = 20822;
            Machine m(makeHeadlessBackend(), setup, DataFolder::inMemory());
            SplitMix64 stream{99};
            m.beginRun();
            m.waitRetrace(before);
            for (int i = 0; i < before; ++i) EXPECT_EQ(m.uniform(), stream.uniform());
            const double clockThen = m.timeOfDay();
            m.beginPlay();
            EXPECT_EQ(m.run(), 1);
            EXPECT_EQ(m.seed(), 99u);
            if (daily) {
                EXPECT_EQ(m.draws(), 0) << before;
                EXPECT_EQ(m.timeOfDay(), 86399.5) << before;
                EXPECT_EQ(m.uniform(), SplitMix64{99}.uniform()) << before;
                m.waitRetrace(60);
                EXPECT_EQ(m.timeOfDay(), 0.5) << "the clock still wraps at midnight";
            } else {
                EXPECT_EQ(m.draws(), before);
                EXPECT_EQ(m.timeOfDay(), clockThen);
                EXPECT_EQ(m.uniform(), stream.uniform()) << "the numbers go on";
            }
        }
    }
}

TEST(MachineBell, BellsAreCounted) {
    ScriptedMachine sm = scriptedMachine({});
    Machine& m = *sm;
    m.bell();
    m.bell();
    EXPECT_EQ(m.beeps(), 2);
}

}  // namespace
