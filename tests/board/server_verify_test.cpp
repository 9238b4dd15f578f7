// The real moxyl-board verifying with the real game (`moxyl --verify`), over loopback:
// a recorded game submitted, verified, ranked at the score it reproduced; copies of it
// refused; hostile recordings rejected with the server up; a kill -9 that verifies
// nothing twice.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "board/board_server.h"
#include "scratch_folder.h"

namespace {

using nlohmann::json;

int shell(const std::string& folder, const std::string& command) {
    return std::system(("cd " + shellQuoted(folder) + " && " + command).c_str());
}

class RealBoard : public testing::Test {
protected:
    void SetUp() override {
        std::string f = folder.path().string();
        ASSERT_EQ(shell(f, shellQuoted(MOXYL_BINARY) + " --help >help.txt 2>&1"), 0);
        if (readBytes(f + "/help.txt").find("--verify") == std::string::npos)
            GTEST_SKIP() << "this moxyl has no --verify yet";
        // A game played headless from one of the committed replays' keys, kept as the game
        // keeps every run in its user data folder (with the end it came to).
        ASSERT_EQ(shell(f, "XDG_DATA_HOME=" + shellQuoted(f + "/xdg") + " " +
                               shellQuoted(MOXYL_BINARY) + " --user-data --headless --script " +
                               shellQuoted(std::string(MOXYL_SOURCE_DIR) +
                                           "/tests/scenario/replays/arcade_tricks.keys") +
                               " >/dev/null 2>&1"),
                  0);
        for (const auto& e : std::filesystem::directory_iterator(f + "/xdg/moxyl/runs"))
            if (e.path().filename().string().rfind("run-", 0) == 0)
                recording = readBytes(e.path().string());
        std::ofstream(f + "/run.keys", std::ios::binary) << recording;
        ASSERT_FALSE(recording.empty());
        ASSERT_EQ(
            shell(f, shellQuoted(MOXYL_BINARY) + " --verify run.keys >verdict.json 2>/dev/null"),
            0);
        alone = json::parse(readBytes(f + "/verdict.json"));
        server = std::make_unique<BoardServer>(f + "/data", MOXYL_BINARY, realVerifierArgs());
        Reply p = newPlayer(*server, "Verity");
        ASSERT_EQ(p.status, 201);
        token = p.body["token"];
    }

    ScratchFolder folder{"board-real"};
    std::string recording, token;
    json alone;  // what moxyl --verify says of it, run by itself
    std::unique_ptr<BoardServer> server;
};

TEST_F(RealBoard, VerifiesARunAndRanksItAtTheScoreItReproduced) {
    Reply r = submit(*server, token, recording);
    ASSERT_EQ(r.status, 202) << r.text;
    json run = waitForVerdict(*server, r.body["id"], 120);
    ASSERT_EQ(run["state"], "verified") << run.dump() << server->log();
    EXPECT_EQ(run["digest"], alone["digest"]);
    EXPECT_EQ(run["verifier"]["program"], alone["program"]);
    EXPECT_EQ(run["games"], alone["games"]);
    EXPECT_EQ(run["ticks"], alone["ticks"]);

    std::int64_t best = -1;
    for (const json& g : alone["games"])
        if (g["mode"] == "arcade") best = std::max(best, g["score"].get<std::int64_t>());
    Reply board = get(*server, "/api/v1/board?mode=arcade&kind=score");
    ASSERT_EQ(board.status, 200);
    if (best >= 0) {
        ASSERT_EQ(board.body["entries"].size(), 1u) << board.text;
        EXPECT_EQ(board.body["entries"][0]["score"], best);
        EXPECT_EQ(board.body["entries"][0]["player"], "Verity");
        EXPECT_EQ(board.body["entries"][0]["digest"], alone["digest"]);
        std::string day = board.body["entries"][0]["submitted"].get<std::string>().substr(0, 10);
        EXPECT_EQ(
            get(*server, "/api/v1/board?mode=arcade&kind=score&day=" + day).body["entries"].size(),
            1u);
        EXPECT_TRUE(get(*server, "/api/v1/board?mode=arcade&kind=score&day=2001-01-01")
                        .body["entries"]
                        .empty());
        EXPECT_TRUE(get(*server, "/api/v1/board?mode=sim&kind=score").body["entries"].empty());
    }
    auto keys = server->client().Get(
        ("/runs/" + std::to_string(r.body["id"].get<int>()) + ".keys").c_str());
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->body, recording);

    // The same bytes again: 409. The same run with a comment added: the same trace, so
    // rejected as a copy of the first.
    EXPECT_EQ(submit(*server, token, recording).status, 409);
    Reply copy = submit(*server, token, "# mine now\n" + recording);
    ASSERT_EQ(copy.status, 202);
    json copied = waitForVerdict(*server, copy.body["id"], 120);
    EXPECT_EQ(copied["state"], "rejected");
    EXPECT_EQ(copied["duplicateOf"], r.body["id"]);
}

TEST_F(RealBoard, RejectsHostileRecordingsAndStaysUp) {
    using namespace std::string_literals;
    const std::string hostile[] = {
        "seed 1\nf1-999999999 space\n",                    // a range past the script's bounds
        "seed 1\nt99999999999999999999 enter\n",           // a tick no count holds
        "seed 1\nt10 enter\nend 999999999999\n",           // an end past the bounds
        "\x1b[2J\xff\xfe\x00garbage\n"s,                   // not a recording
        "program 9.9.9\nrules 9999\nseed 1\nt10 enter\n",  // other rules
    };
    std::vector<std::int64_t> ids;
    for (const std::string& h : hostile) {
        Reply r = submit(*server, token, h);
        ASSERT_EQ(r.status, 202) << h << r.text;
        ids.push_back(r.body["id"]);
    }
    for (std::int64_t id : ids) {
        json run = waitForVerdict(*server, id, 120);
        EXPECT_EQ(run["state"], "rejected") << run.dump();
        EXPECT_FALSE(run.value("reason", "").empty());
    }
    EXPECT_TRUE(server->running());
    EXPECT_TRUE(get(*server, "/api/v1/board?mode=arcade&kind=score").body["entries"].empty());
}

// Copies of one run (each with its own comment, so each is a new submission) while the
// server is killed and started again: one of them is on the board, once.
TEST_F(RealBoard, VerifiesNothingTwiceThroughAKill) {
    // Short leases, so that what the killed server held is taken again soon.
    std::vector<std::string> args = realVerifierArgs();
    args.insert(args.end(), {"--wall-seconds", "10", "--lease-seconds", "12"});
    server = std::make_unique<BoardServer>(folder.path().string() + "/data", MOXYL_BINARY, args);
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 12; ++i) {
        Reply r = submit(*server, token, "# copy " + std::to_string(i) + "\n" + recording);
        ASSERT_EQ(r.status, 202);
        ids.push_back(r.body["id"]);
        if (i == 5) {
            server->kill9();
            server->start();
        }
    }
    int verified = 0;
    for (std::int64_t id : ids) {
        json run = waitForVerdict(*server, id, 180);
        ASSERT_TRUE(run["state"] == "verified" || run["state"] == "rejected") << run.dump();
        verified += run["state"] == "verified";
    }
    EXPECT_EQ(verified, 1);
    Reply board = get(*server, "/api/v1/board?mode=arcade&kind=score");
    EXPECT_LE(board.body["entries"].size(), 1u);
}

}  // namespace
