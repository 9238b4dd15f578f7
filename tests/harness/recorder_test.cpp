// The harness beside the machine: scripted keys at their ticks and passes, and the run's limits.
#include "harness/recorder.h"

#include <gtest/gtest.h>

#include "machine/machine.h"
#include "platform/headless_backend.h"
#include "scripted_machine.h"

namespace {

TEST(RecorderLimit, MaxTicksEndsTheProgramAfterThatRetrace) {
    RecorderSetup harness;
    harness.maxTicks = 5;
    ScriptedMachine sm(makeHeadlessBackend(), harness);
    Machine& m = *sm;
    m.waitRetrace(4);
    try {
        m.waitRetrace(1);
        FAIL() << "no end at the limit";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.status, 0);
        EXPECT_EQ(m.tick(), 5);
    }
}

TEST(RecorderKeys, ScriptedKeysEnterAtTheirTickInOrder) {
    ScriptedMachine sm = scriptedMachine({{3, false, "b"}, {1, false, "a"}, {3, false, "c"}});
    Machine& m = *sm;
    EXPECT_FALSE(m.keyWaiting());
    m.waitRetrace(1);
    EXPECT_EQ(m.readKey(), "a");
    EXPECT_EQ(m.readKey(), "");
    m.waitRetrace(1);
    EXPECT_FALSE(m.keyWaiting());
    m.waitRetrace(1);
    EXPECT_EQ(m.readKey(), "b");  // same tick: file order
    EXPECT_EQ(m.readKey(), "c");
}

TEST(RecorderKeys, KeysAtTickZeroAreWaitingFromTheStart) {
    ScriptedMachine sm = scriptedMachine({{0, false, "x"}});
    Machine& m = *sm;
    EXPECT_EQ(m.readKey(), "x");
}

TEST(RecorderKeys, PassKeysEnterAtTheStartOfTheirPass) {
    ScriptedMachine sm = scriptedMachine({{2, true, "q"}, {1, true, "z"}});
    Machine& m = *sm;
    sm.recorder->passBegun(m);
    EXPECT_EQ(m.readKey(), "z");
    EXPECT_FALSE(m.keyWaiting());
    m.waitRetrace(3);
    EXPECT_FALSE(m.keyWaiting());
    sm.recorder->passBegun(m);
    EXPECT_EQ(sm.recorder->moment().pass, 2);
    EXPECT_EQ(m.readKey(), "q");
}

TEST(RecorderKeys, WaitForKeyPollsOncePerRetrace) {
    ScriptedMachine sm = scriptedMachine({{7, false, keys::extended(keys::kScanUp)}});
    Machine& m = *sm;
    EXPECT_EQ(m.waitForKey(), keys::extended(keys::kScanUp));
    EXPECT_EQ(m.tick(), 7);
}

TEST(RecorderKeys, WaitingWithNoScriptedKeysLeftEndsAHeadlessRun) {
    ScriptedMachine sm = scriptedMachine({{2, false, "a"}});
    Machine& m = *sm;
    m.waitRetrace(2);
    m.discardKeys();
    try {
        m.waitForKey();
        FAIL() << "the wait never ended";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.status, 0);
        EXPECT_FALSE(end.reason.empty());
    }
}

TEST(RecorderKeys, AHeadlessRunWithoutLimitEndsAnHourOfTicksAfterItsLastKey) {
    ScriptedMachine sm = scriptedMachine({{100, false, "a"}});
    Machine& m = *sm;
    try {
        m.waitRetrace(100000);
        FAIL();
    } catch (const ProgramEnd&) {
        EXPECT_EQ(m.tick(), 100 + 3600);
    }
}

TEST(RecorderKeys, AKeyAtTheLastPossibleTickLeavesTheRunUnlimited) {
    ScriptedMachine sm = scriptedMachine({{INT64_MAX, false, "a"}, {1, false, "b"}});
    Machine& m = *sm;
    EXPECT_NO_THROW(m.waitRetrace(5000));
    EXPECT_EQ(m.readKey(), "b");
    EXPECT_EQ(m.readKey(), "");
}

}  // namespace
