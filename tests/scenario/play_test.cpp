// Whole games played headless from the title: jumps, landings, misses, a crash
// and the restart, and leaving with Escape. Each reads the trace the game wrote.
#include <gtest/gtest.h>

#include "scenario/harness.h"

namespace {

using nlohmann::json;

// The options screen takes Enter at tick 20; the bike gains speed on the ground,
// takes off at pass 20 and touches down at pass 70 at the default game speed.
const std::string kStart =
    "seed 1\nclock 43200\nt20 enter\n"
    "f5-12 space\n";
// A roll, stopped after one turn: a jump that has a roll is never "Very Lame!".
const std::string kOneRoll = "f20-23 h\nf24 g\n";

// The pass at which the bike touches down for the first time.
int landingPass(const std::vector<json>& trace) {
    for (std::size_t i = 1; i < trace.size(); ++i) {
        if (trace[i - 1]["jumpTimer"] == -2 && trace[i]["jumpTimer"] == -1) return static_cast<int>(i);
    }
    return -1;
}

TEST(Play, AFirstJumpWithTwoFrontFlipsAndARollIsLandedAndScored) {
    GameFolder folder;
    GameRun run = folder.run(kStart + kOneRoll + "f30-34 space\nf200 esc\n");
    ASSERT_EQ(run.status, 0) << run.err;
    int land = landingPass(run.trace);
    ASSERT_GT(land, 0);
    const json& before = run.trace[land - 1];
    const json& after = run.trace[land];

    // Each flip is counted as pitch passes a whole turn forwards.
    int flipsSeen = 0;
    for (int i = 1; i < land; ++i) {
        int counted = run.trace[i]["frontFlipCount"].get<int>() - run.trace[i - 1]["frontFlipCount"].get<int>();
        if (counted) {
            EXPECT_LT(run.trace[i]["pitch"].get<double>(), run.trace[i - 1]["pitch"].get<double>());
            flipsSeen += counted;
        }
    }
    EXPECT_EQ(flipsSeen, 2);
    EXPECT_EQ(before["rollCount"], 1);
    EXPECT_EQ(after["gameOver"], 0);
    EXPECT_EQ(after["lastFrontFlips"], 2);
    EXPECT_EQ(after["lastRollCount"], 1);
    EXPECT_EQ(after["landingPercent"], 100);
    // The jump's points went to the score; speed 40 earns the +3 of a fast landing.
    EXPECT_EQ(after["score"], before["trickPoints"].get<int>() + 3);
    EXPECT_EQ(after["lastTrickPoints"], after["score"]);
    EXPECT_EQ(after["trickPoints"], 0);
    EXPECT_EQ(after["rideOutFrames"], 20);

    // The ride-out levels the bike, then a new ramp of 80..179 comes in at the right edge.
    int placed = -1;
    for (std::size_t i = land + 1; i < run.trace.size(); ++i) {
        if (run.trace[i]["trackPos"].get<int>() < run.trace[i - 1]["trackPos"].get<int>()) {
            placed = static_cast<int>(i);
            break;
        }
    }
    ASSERT_GT(placed, land);
    EXPECT_EQ(run.trace[placed - 1]["pitch"], 0);
    EXPECT_GE(run.trace[placed]["rampHeight"], 80);
    EXPECT_LE(run.trace[placed]["rampHeight"], 179);
    EXPECT_EQ(run.trace[placed]["score"], after["score"]);
}

struct Miss {
    const char* mode;
    const char* settings;
    std::string keys;
    int penalty;
};

void PrintTo(const Miss& m, std::ostream* os) { *os << m.mode; }

class MissedTrick : public testing::TestWithParam<Miss> {};

TEST_P(MissedTrick, CostsItsPenaltyAndSlowsTheBike) {
    GameFolder folder;
    folder.write("rqvtpz.ini", GetParam().settings);
    GameRun run = folder.run(kStart + kOneRoll + GetParam().keys + "f200 esc\n");
    ASSERT_EQ(run.status, 0) << run.err;
    int land = landingPass(run.trace);
    ASSERT_GT(land, 0);
    const json& after = run.trace[land];
    EXPECT_EQ(after["gameOver"], 0);
    EXPECT_EQ(after["score"], -GetParam().penalty);
    EXPECT_EQ(after["speed"], 15);
    EXPECT_EQ(after["landingPercent"], 0);
    EXPECT_EQ(after["lastTrickPoints"], 0);
    EXPECT_EQ(after["lastRollCount"], 0);
    // "Trick Missed" is flashed at once: the landing frame waits one more retrace.
    EXPECT_EQ(after["tick"].get<int>() - run.trace[land - 1]["tick"].get<int>(), 4);
}

INSTANTIATE_TEST_SUITE_P(Modes, MissedTrick,
                         testing::Values(Miss{"Arcade", "2\r\n105\r\n", "f36-38 b\n", 70},
                                         Miss{"Simulation", "2\r\n146\r\n", "f29-31 b\n", 35}),
                         [](const auto& info) { return std::string(info.param.mode); });

TEST(Play, ACrashEndsTheRunAndTheProgramStartsAgainAtTheTitle) {
    GameFolder folder;
    // Back flips taken too far: the bike lands upside down.
    GameRun run = folder.run(kStart + "f16-19 b\n" + kOneRoll +
                             "t300 x\nt420 x\nt480 x\nt560 enter\nt900 esc\n");
    ASSERT_EQ(run.status, 0) << run.err;
    int restart = firstPass(run.trace, "end", "restart");
    ASSERT_GT(restart, 0);
    const json& crashed = run.trace[restart - 1];
    EXPECT_EQ(crashed["gameOver"], 1);
    EXPECT_EQ(crashed["run"], 1);
    // The crash screen held the frame up until its keys were pressed.
    EXPECT_GE(crashed["tick"].get<int>(), 420);
    // Nothing is drawn or reset at the restart pass itself.
    EXPECT_EQ(run.trace[restart]["gameOver"], 1);

    const json& fresh = run.trace[restart + 1];
    EXPECT_EQ(fresh["run"], 2);
    EXPECT_EQ(fresh["score"], 0);
    EXPECT_EQ(fresh["gameOver"], 0);
    EXPECT_EQ(fresh["turboMeter"].get<int>() <= 3, true);
    EXPECT_EQ(fresh["rampTilt"], 0);
    EXPECT_EQ(fresh["messageLine2"], "");
    // The restart seeds from the clock at that moment.
    EXPECT_NE(fresh["seed"], 1);
    EXPECT_EQ(run.trace.back()["end"], "escape");
}

TEST(Play, EscapeLeavesWithTheCreditLineAndDrawsNoDisplay) {
    GameFolder folder;
    GameRun run = folder.run(kStart + "f14 esc\n");
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.trace.size(), 14u);
    EXPECT_EQ(run.trace.back()["end"], "escape");
    EXPECT_EQ(run.trace.back()["keyText"], "\x1b");
    EXPECT_NE(run.out.find("MOXYL II"), std::string::npos) << run.out;
}

TEST(Play, TheCodeWordSwitchesOnMasterModeAfterTheGreeting) {
    GameFolder folder;
    GameRun plain = folder.run(kStart + "f14 esc\n");
    GameRun master = folder.run(kStart + "f14 esc\n", {"PlumWaxFrogBin"});
    ASSERT_FALSE(plain.trace.empty());
    ASSERT_FALSE(master.trace.empty());
    EXPECT_EQ(plain.trace[0]["masterMode"], 0);
    EXPECT_EQ(master.trace[0]["masterMode"], 1);
    // The greeting draws its pixels one per retrace before the title appears.
    EXPECT_GT(master.trace[0]["tick"].get<int>(), plain.trace[0]["tick"].get<int>() + 100);
}

}  // namespace
