// Recorded games replayed headless and held against their committed traces.
// A divergence names the first differing pass and every field that differs, in
// "ours != expected" form. After an intended change of the game's rules,
// tools/update_replays.sh writes the expectations anew (and the diff shows what moved).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "scenario/harness.h"

namespace {

struct Replay {
    const char* name;      // tests/scenario/replays/<name>.keys and <name>.expected
    const char* settings;  // rqvtpz.ini for the run
    std::vector<std::string> args;
};

void PrintTo(const Replay& r, std::ostream* os) { *os << r.name; }

std::string replayFile(const std::string& name) {
    return std::string(MOXYL_SOURCE_DIR) + "/tests/scenario/replays/" + name;
}

std::string differences(const nlohmann::json& ours, const nlohmann::json& expected) {
    std::string out;
    for (const auto& [key, value] : expected.items()) {
        if (!ours.contains(key)) {
            out += "\n  " + key + ": missing != " + value.dump();
        } else if (ours[key] != value) {
            out += "\n  " + key + ": " + ours[key].dump() + " != " + value.dump();
        }
    }
    return out;
}

class RecordedGame : public testing::TestWithParam<Replay> {};

TEST_P(RecordedGame, ReplaysToItsCommittedTrace) {
    const Replay& replay = GetParam();
    std::ifstream keys(replayFile(std::string(replay.name) + ".keys"));
    ASSERT_TRUE(keys) << "no script for " << replay.name;
    std::stringstream script;
    script << keys.rdbuf();
    std::ifstream expectedFile(replayFile(std::string(replay.name) + ".expected"));
    ASSERT_TRUE(expectedFile) << "no expectation for " << replay.name;
    std::vector<nlohmann::json> expected;
    for (std::string line; std::getline(expectedFile, line);) expected.push_back(nlohmann::json::parse(line));

    GameFolder folder;
    folder.write("rqvtpz.ini", replay.settings);
    GameRun run = folder.run(script.str(), replay.args);
    ASSERT_EQ(run.status, 0) << run.err;
    // The expectation keeps every pass whose number is a multiple of 10, and the last.
    std::size_t checked = 0;
    for (const nlohmann::json& want : expected) {
        auto frame = want.at("frame").get<std::size_t>();
        ASSERT_LE(frame, run.trace.size()) << "the game ended at pass " << run.trace.size()
                                           << ", the recording goes on to pass " << frame;
        std::string diff = differences(run.trace[frame - 1], want);
        ASSERT_TRUE(diff.empty()) << "first difference at pass " << frame << " (ours != expected):" << diff;
        ++checked;
    }
    EXPECT_EQ(expected.back().at("frame").get<std::size_t>(), run.trace.size());
    EXPECT_GT(checked, 10u);
}

INSTANTIATE_TEST_SUITE_P(
    Games, RecordedGame,
    testing::Values(Replay{"arcade_tricks", "2\r\n105\r\n", {}},
                    Replay{"simulation_tricks", "0\r\n146\r\n", {}},
                    Replay{"master_fastest", "-1\r\n105\r\n", {"plumwaxfrogbin"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
