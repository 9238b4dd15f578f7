// One board in PostgreSQL shared by two `serve` and two `work` processes, as on several
// machines: every run submitted to either server is verified exactly once, also when a
// worker is killed -9 in the middle of its runs (their leases run out and others take them),
// and two copies of one trace sent to the two servers rank once; and a server riding out a
// restart of the database.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <pqxx/pqxx>
#include <set>
#include <thread>

#include "board/board_server.h"
#include "board/pg_cluster.h"
#include "scratch_folder.h"

namespace {

using nlohmann::json;

TEST(SharedBoard, TwoServersAndTwoWorkersVerifyEveryRunOnceThroughAKill) {
    std::string why = PgCluster::missing();
    if (!why.empty()) GTEST_SKIP() << why;
    ScratchFolder folder{"board-shared"};
    std::string f = folder.path().string();
    std::string db = PgCluster::shared().newDatabase();
    std::vector<std::string> limits = {"--wall-seconds", "5",  "--lease-seconds", "2",
                                       "--memory-mib",   "256"};
    auto args = [&](std::vector<std::string> more) {
        more.insert(more.end(), limits.begin(), limits.end());
        return more;
    };
    BoardServer a(f + "/a", HOSTILE_VERIFIER,
                  args({"--db", db, "--verifiers", "1", "--runs-per-minute", "6000"}));
    BoardServer b(f + "/b", HOSTILE_VERIFIER,
                  args({"--db", db, "--verifiers", "1", "--runs-per-minute", "6000"}));
    auto doomed = std::make_unique<BoardWorker>(db, HOSTILE_VERIFIER, f + "/doomed.log",
                                                args({"--verifiers", "3"}));
    BoardWorker steady(db, HOSTILE_VERIFIER, f + "/steady.log", args({"--verifiers", "2"}));

    // A player made on one server is known to the other.
    Reply p = newPlayer(a, "Shared");
    ASSERT_EQ(p.status, 201) << p.text;
    std::string token = p.body["token"];
    EXPECT_EQ(newPlayer(b, "shared").status, 409);

    constexpr int runs = 30;
    std::vector<std::int64_t> ids;
    for (int i = 0; i < runs; ++i) {
        // Each a trace of its own; some slow, so that runs are under way at the kill.
        std::string keys = "pass " + std::to_string(i + 1) + (i % 3 ? " 200\n" : " 1200\n");
        Reply r = submit(i % 2 ? b : a, token, keys);
        ASSERT_EQ(r.status, 202) << r.text;
        ids.push_back(r.body["id"]);
    }
    // The same trace as run 1, in another recording, through the other server.
    Reply copy = submit(b, token, "pass 1 200 copied\n");
    ASSERT_EQ(copy.status, 202) << copy.text;

    // Kill the doomed worker while it holds a run.
    pqxx::connection c(db);
    std::string held = "%:" + std::to_string(doomed->pid()) + "#%";
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int holding = 0;
    while (!holding && std::chrono::steady_clock::now() < until) {
        pqxx::nontransaction w(c);
        holding = w.exec_params1(
                       "SELECT count(*) FROM runs WHERE state='verifying' AND lease "
                       "LIKE $1",
                       held)[0]
                      .as<int>();
        if (!holding) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_GT(holding, 0) << "the doomed worker never took a run\n" << readBytes(f + "/doomed.log");
    doomed->kill9();

    std::set<std::string> digests;
    for (std::int64_t id : ids) {
        json run = waitForVerdict(id % 2 ? a : b, id, 60);
        ASSERT_EQ(run["state"], "verified") << id << " " << run.dump();
        digests.insert(run["digest"].get<std::string>());
    }
    EXPECT_EQ(digests.size(), std::size_t{runs});
    json copied = waitForVerdict(a, copy.body["id"], 60);
    EXPECT_EQ(copied["state"], "rejected") << copied.dump();

    pqxx::nontransaction w(c);
    // Each run's lines are on the board once; the killed worker's runs were taken again.
    EXPECT_EQ(w.exec1("SELECT count(*) FROM entries")[0].as<int>(), runs);
    EXPECT_EQ(w.exec1("SELECT count(DISTINCT run_id) FROM entries")[0].as<int>(), runs);
    EXPECT_EQ(w.exec1("SELECT count(*) FROM runs WHERE state='verified'")[0].as<int>(), runs);
    EXPECT_GE(w.exec1("SELECT count(*) FROM runs WHERE attempts = 2")[0].as<int>(), holding);
    EXPECT_EQ(w.exec1("SELECT count(*) FROM runs WHERE attempts > 2")[0].as<int>(), 0);
    // Both servers show the same board.
    Reply boardA = get(a, "/api/v1/board?mode=arcade&kind=score");
    Reply boardB = get(b, "/api/v1/board?mode=arcade&kind=score");
    ASSERT_EQ(boardA.status, 200);
    EXPECT_EQ(boardA.body, boardB.body);
    EXPECT_EQ(steady.stop(), 0);
    EXPECT_EQ(a.stop(), 0);
    EXPECT_EQ(b.stop(), 0);
}

// The database restarts while runs pour in: the server answers 503 while it is away, never
// falls, takes runs again once it is back, and every run it acknowledged is kept and verified.
TEST(SharedBoard, AnswersADatabaseRestartDuringAFloodWith503sAndRecovers) {
    std::string why = PgCluster::missing();
    if (!why.empty()) GTEST_SKIP() << why;
    ScratchFolder folder{"board-restart"};
    BoardServer server((folder.path() / "data").string(), HOSTILE_VERIFIER,
                       {"--db", PgCluster::shared().newDatabase(), "--wall-seconds", "2",
                        "--lease-seconds", "3", "--verifiers", "2", "--runs-per-minute", "60000"});
    Reply p = newPlayer(server, "Rhea");
    ASSERT_EQ(p.status, 201);
    std::string token = p.body["token"];
    enum Phase { before, away, back };
    std::atomic<int> phase{before};
    std::map<int, std::map<int, int>> statuses;  // phase -> status -> how many
    std::vector<std::int64_t> acknowledged;
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        for (int i = 0; !stop; ++i) {
            int now = phase;
            Reply r = submit(server, token, "crash " + std::to_string(i) + "\n");
            ++statuses[now][r.status];
            if (r.status == 202) acknowledged.push_back(r.body["id"]);
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    PgCluster::shared().stop();
    phase = away;
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    PgCluster::shared().start();
    phase = back;
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    stop = true;
    sender.join();

    EXPECT_GT(statuses[before][202], 0);
    EXPECT_GT(statuses[away][503], 0);
    EXPECT_GT(statuses[back][202], 0);
    for (auto& [when, counts] : statuses)
        for (auto& [status, n] : counts)
            EXPECT_TRUE(status == 202 || status == 503)
                << status << " x" << n << " in phase " << when;
    EXPECT_TRUE(server.running());
    for (std::int64_t id : acknowledged) {
        json run = waitForVerdict(server, id, 60);
        ASSERT_EQ(run["state"], "rejected") << id << " " << run.dump();
    }
    int status = server.stop();
    EXPECT_EQ(status, 0) << server.log();
}

TEST(SharedBoard, WorkRefusesADatabaseItCannotUse) {
    ScratchFolder folder{"board-work"};
    std::string log = (folder.path() / "work.log").string();
    struct {
        const char* db;
        const char* said;
    } cases[] = {{"postgresql://board:hidden@127.0.0.1:1/none?connect_timeout=5",
                  "postgresql://board@127.0.0.1:1/none"},
                 {"/var/lib/board.sqlite", "give a postgresql:// address"}};
    for (auto& c : cases) {
        std::string command = std::string(MOXYL_BOARD_BINARY) + " work --db '" + c.db +
                              "' --moxyl " + HOSTILE_VERIFIER + " >/dev/null 2>'" + log + "'";
        int status = std::system(command.c_str());
        EXPECT_EQ(WEXITSTATUS(status), 2) << c.db;
        std::string said = readBytes(log);
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_EQ(said.find("hidden"), std::string::npos) << said;
    }
}

}  // namespace
