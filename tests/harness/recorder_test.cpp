// The harness beside the machine: scripted keys at their ticks and passes, and the run's limits.
#include "harness/recorder.h"

#include <gtest/gtest.h>

#include "file_faults.h"
#include "harness/key_names.h"
#include "harness/recording_head.h"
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

TEST(RecorderKeys, AKeyAtTheLatestTickAScriptKeyHoldsLeavesTheRunGoingTillThen) {
    ScriptedMachine sm = scriptedMachine({{UINT32_MAX, false, "a"}, {1, false, "b"}});
    Machine& m = *sm;
    EXPECT_NO_THROW(m.waitRetrace(5000));
    EXPECT_EQ(m.readKey(), "b");
    EXPECT_EQ(m.readKey(), "");
}

// --- Ranges of passes, kept as ranges ------------------------------------------------

// A range enters its key at each of its passes, and the keys of one pass enter in the
// order of their lines, whatever ranges overlap: as the script's keys did when each
// range was written out key by key. Random scripts of overlapping ranges and single
// passes, against that expansion, through the recording the Recorder writes.
TEST(RecorderRanges, EnterAsTheRangesWrittenOutKeyByKeyWould) {
    ScratchFolder folder{"recorder"};
    uint64_t state = 12345;
    auto next = [&state](int n) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<uint32_t>((state >> 33) % static_cast<uint64_t>(n));
    };
    const char* names[] = {"a", "b", "space", "enter", "up"};
    for (int round = 0; round < 40; ++round) {
        std::vector<ScriptKey> script;
        const int entries = 1 + static_cast<int>(next(12));
        for (int e = 0; e < entries; ++e) {
            const uint32_t first = 1 + next(30);
            const uint32_t last = next(2) ? first : first + next(15);
            const std::string key = *keyFromName(names[next(5)]);
            script.push_back(ScriptKey::passes(first, last, key));
        }
        std::string expected;
        for (int64_t pass = 1; pass <= 50; ++pass) {
            for (const ScriptKey& k : script) {
                if (k.first <= pass && pass <= k.last) expected += keyLine(true, pass, k.key.str());
            }
        }
        const std::string file =
            (folder.path() / ("round" + std::to_string(round) + ".keys")).string();
        RecorderSetup harness;
        harness.script = script;
        harness.scripted = true;
        harness.recordFile = file;
        MachineSetup setup;
        setup.firstSeed = 1;
        {
            ScriptedMachine sm(makeHeadlessBackend(), harness, setup);
            for (int pass = 1; pass <= 50; ++pass) {
                sm.recorder->passBegun(*sm);
                sm->discardKeys();
                sm->waitRetrace(2);
            }
            EXPECT_EQ(sm.recorder->finish(0), 0);
        }
        const std::string head = recordingHead({1, 0, false, 0, nullptr});
        const std::string written = readBytes(file);
        ASSERT_EQ(written.substr(0, head.size()), head);
        EXPECT_EQ(written.substr(head.size()), expected) << "round " << round;
    }
}

// While a range's passes are to come, the keys are ahead: a headless run without a limit
// goes on as passes come, and ends 3,600 ticks after the pass that took its last key.
TEST(RecorderRanges, KeepTheRunGoingUntilTheirLastPass) {
    ScriptedMachine sm = scriptedMachine({ScriptKey::passes(2, 1500, "b")});
    Machine& m = *sm;
    int keys = 0;
    int64_t lastKeyAt = -1;
    try {
        for (int pass = 1; pass < 100000; ++pass) {
            sm.recorder->passBegun(m);
            while (m.keyWaiting()) {
                m.readKey();
                ++keys;
                lastKeyAt = m.tick();
            }
            m.waitRetrace(3);
        }
        FAIL() << "the run never ended";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.status, 0);
    }
    EXPECT_EQ(keys, 1499);
    EXPECT_EQ(lastKeyAt, 3 * 1499);
    EXPECT_EQ(m.tick(), lastKeyAt + 3600);
}

// --- Screenshots accounted for -------------------------------------------------------

// A screenshot whose moment the run never reached is reported by name, and the program's
// status says so; the shots that were taken are written and the status stays 0.
TEST(RecorderShots, AMomentNeverReachedIsAnErrorNamingTheShot) {
    std::vector<std::string> written;
    RecorderSetup harness;
    harness.scripted = true;
    harness.maxTicks = 100;
    harness.shots = {{50, false, "early.png"}, {500, false, "late.png"}, {3, true, "pass.png"}};
    harness.writeShot = [&written](const std::string& file, const std::vector<uint8_t>&,
                                   const std::array<Rgb6, 256>&, std::string&) {
        written.push_back(file);
        return true;
    };
    ScriptedMachine sm(makeHeadlessBackend(), harness);
    sm.recorder->passBegun(*sm);
    sm.recorder->passDrawn(*sm);
    EXPECT_THROW(sm->waitRetrace(1000), ProgramEnd);
    testing::internal::CaptureStderr();
    EXPECT_EQ(sm.recorder->finish(0), 1);
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(),
        "moxyl: late.png: no screenshot: the run ended at tick 100 (pass 1), before tick "
        "500\n"
        "moxyl: pass.png: no screenshot: the run ended at tick 100 (pass 1), before pass 3\n");
    EXPECT_EQ(written, std::vector<std::string>{"early.png"});
    // A status already set by the game stays.
    EXPECT_EQ(sm.recorder->finish(2), 2);

    harness.shots = {{50, false, "early.png"}};
    ScriptedMachine reached(makeHeadlessBackend(), harness);
    EXPECT_THROW(reached->waitRetrace(1000), ProgramEnd);
    EXPECT_EQ(reached.recorder->finish(0), 0);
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
    // Room for the head of the recording and three bytes of the first key's line.
    const std::string header = recordingHead({7, 0, false, 0, nullptr});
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
