// The harness beside the machine: scripted keys at their ticks and passes, and the run's limits.
#include "harness/recorder.h"

#include <gtest/gtest.h>

#include "file_faults.h"
#include "harness/key_names.h"
#include "machine/files.h"
#include "machine/machine.h"
#include "platform/headless_backend.h"
#include "scratch_folder.h"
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

// The limit is the last scripted tick or pass plus 3,600 ticks: a pass key far beyond the
// last tick key's limit still arrives while passes come (three ticks apart, as in play),
// and the run ends 3,600 ticks after the pass that took it.
TEST(RecorderKeys, APassKeyAfterTheLastTickKeysLimitArrivesAndTheLimitFollowsIt) {
    ScriptedMachine sm = scriptedMachine({{10, false, "a"}, {2000, true, "b"}});
    Machine& m = *sm;
    int64_t tookIt = -1;
    try {
        for (int pass = 1; pass < 100000; ++pass) {
            sm.recorder->passBegun(m);
            while (m.keyWaiting()) {
                if (m.readKey() == "b") tookIt = m.tick();
            }
            m.waitRetrace(3);
        }
        FAIL() << "the run never ended";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.status, 0);
    }
    EXPECT_EQ(tookIt, 3 * 1999);
    EXPECT_EQ(m.tick(), tookIt + 3600);
}

// While a pass key is ahead but no pass comes (a screen that reads the keys without the
// frame loop), the run still ends: 3,600 ticks after the last tick key or the last pass.
TEST(RecorderKeys, APassKeyAheadWithNoPassesComingStillEndsTheRun) {
    ScriptedMachine sm = scriptedMachine({{10, false, "a"}, {5, true, "b"}});
    Machine& m = *sm;
    try {
        m.waitRetrace(1000000);
        FAIL() << "the run never ended";
    } catch (const ProgramEnd&) {
        EXPECT_EQ(m.tick(), 10 + 3600);
    }
    ScriptedMachine later = scriptedMachine({{10, false, "a"}, {5, true, "b"}});
    later.recorder->passBegun(*later);
    later->waitRetrace(3000);
    later.recorder->passBegun(*later);  // pass 2 at tick 3000, with pass 5 still ahead
    try {
        later->waitRetrace(1000000);
        FAIL() << "the run never ended";
    } catch (const ProgramEnd&) {
        EXPECT_EQ(later->tick(), 3000 + 3600);
    }
}

TEST(RecorderKeys, AKeyAtTheLastPossibleTickLeavesTheRunUnlimited) {
    ScriptedMachine sm = scriptedMachine({{INT64_MAX, false, "a"}, {1, false, "b"}});
    Machine& m = *sm;
    EXPECT_NO_THROW(m.waitRetrace(5000));
    EXPECT_EQ(m.readKey(), "b");
    EXPECT_EQ(m.readKey(), "");
}

// --- Outputs on a full disk ----------------------------------------------------------

TEST(RecorderOutputs, AFullDiskEndsTheProgramWithStatus1AndLeavesWholeLines) {
    ScratchFolder folder{"recorder"};
    const std::string file = (folder.path() / "game.keys").string();
    FileOps ops = systemFileOps();
    ops.write = fillingWrite;
    setFileOpsForTesting(&ops);
    struct Restore {
        ~Restore() { setFileOpsForTesting(nullptr); }
    } restore;
    // Room for the seed and clock lines and three bytes of the first key's line.
    const std::string header = seedLine(7) + clockLine(0);
    bytesLeft() = static_cast<long>(header.size()) + 3;
    RecorderSetup harness;
    harness.script = {{2, false, "a"}};
    harness.scripted = true;
    harness.recordFile = file;
    MachineSetup setup;
    setup.firstSeed = 7;
    ScriptedMachine sm(makeHeadlessBackend(), harness, setup);
    try {
        sm->waitRetrace(5);
        FAIL() << "the failed write went unnoticed";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.status, 1);
        EXPECT_EQ(end.reason, file + ": cannot write the recording: No space left on device");
        EXPECT_EQ(sm->tick(), 2);
    }
    EXPECT_EQ(readBytes(file), header);
}

}  // namespace
