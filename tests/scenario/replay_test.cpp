// Recorded games replayed headless and held against their committed traces.
// A divergence names the first differing pass and every field that differs, in
// "ours != expected" form. After an intended change of the game's rules,
// tools/update_replays.sh writes the expectations anew (and the diff shows what moved).
// The SHA-256 of each whole trace is held against the rules version: a change that moves
// any of them must raise it, so that a verifier refuses recordings of the old rules.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "harness/sha256.h"
#include "harness/versions.h"
#include "scenario/harness.h"

namespace {

struct Replay {
    const char* name;      // tests/scenario/replays/<name>.keys and <name>.expected
    const char* settings;  // rqvtpz.ini for the run
    std::vector<std::string> args;
    const char* digest;  // SHA-256 of its whole trace under the rules of kRulesOfTheDigests
};

// The rules version the digests below were taken under.
constexpr int kRulesOfTheDigests = 1;

void PrintTo(const Replay& r, std::ostream* os) {
    *os << r.name;
}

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
    for (std::string line; std::getline(expectedFile, line);)
        expected.push_back(nlohmann::json::parse(line));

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
        ASSERT_TRUE(diff.empty()) << "first difference at pass " << frame
                                  << " (ours != expected):" << diff;
        ++checked;
    }
    EXPECT_EQ(expected.back().at("frame").get<std::size_t>(), run.trace.size());
    EXPECT_GT(checked, 10u);
}

// The digest of the whole trace (every pass, every byte) under these rules. When a change
// of the game moves it, the rules changed: raise the rules version, take the new digests.
TEST_P(RecordedGame, TraceDigestIsTheOneOfTheRulesVersion) {
    const Replay& replay = GetParam();
    ASSERT_EQ(kRulesVersion, kRulesOfTheDigests)
        << "the rules version is now " << kRulesVersion
        << ": write the replays' trace digests of these rules here and set kRulesOfTheDigests";
    GameFolder folder;
    folder.write("rqvtpz.ini", replay.settings);
    GameRun run =
        folder.run(readBytes(replayFile(std::string(replay.name) + ".keys")), replay.args);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string digest = sha256Hex(folder.read("trace.jsonl"));
    EXPECT_EQ(digest, replay.digest)
        << "the trace of " << replay.name << " is no longer the one of rules " << kRulesVersion
        << ": a change of the game's rules. Raise kRulesVersion in src/harness/versions.h, "
           "write the replays anew (tools/update_replays.sh) and put the new digests here.";
}

INSTANTIATE_TEST_SUITE_P(
    Games, RecordedGame,
    testing::Values(Replay{"arcade_tricks",
                           "2\r\n105\r\n",
                           {},
                           "dd9ddbc48c2e3a5bcc39edf337b84336a1f59565e57069fb46f91e6e2423f3d1"},
                    Replay{"simulation_tricks",
                           "0\r\n146\r\n",
                           {},
                           "65f7fc76d269922bb8209948ed733b657867a5db4037555935498a9a9abb6047"},
                    Replay{"master_fastest",
                           "-1\r\n105\r\n",
                           {"plumwaxfrogbin"},
                           "416932c591ab30bebbdea334d35e7c9b50d9e8f06620d8edd1521302f9081e10"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
