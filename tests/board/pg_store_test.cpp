// What only a shared store must show: processes racing for the same runs (each store here
// its own connections, as separate processes have), the database going away and coming
// back, and its password never in a message.
#include "board/pg_store.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <thread>

#include "board/pg_cluster.h"

namespace {

class PgStoreTest : public testing::Test {
protected:
    void SetUp() override {
        std::string why = PgCluster::missing();
        if (!why.empty()) GTEST_SKIP() << why;
        uri = PgCluster::shared().newDatabase();
        store = std::make_unique<board::PgStore>(uri);
        ASSERT_EQ(store->addPlayer("ada", "ada", "h", 1), board::AddPlayer::added);
        ada = store->playerByToken("h")->id;
    }
    std::string uri;
    std::unique_ptr<board::PgStore> store;
    std::int64_t ada = 0;
};

board::Outcome verified(const std::string& digest) {
    board::Outcome o;
    o.verified = true;
    o.digest = digest;
    o.entries.push_back({"arcade", "score", 10, 2, false, ""});
    return o;
}

TEST_F(PgStoreTest, ProcessesClaimingAtOnceNeverShareARun) {
    constexpr int runs = 60;
    for (int i = 0; i < runs; ++i)
        store->submit({ada, "k" + std::to_string(i), "d" + std::to_string(i), 1000});
    std::mutex m;
    std::map<std::int64_t, int> taken;
    std::vector<std::unique_ptr<board::PgStore>> processes;
    for (int p = 0; p < 4; ++p) processes.push_back(std::make_unique<board::PgStore>(uri, 2));
    std::vector<std::thread> verifiers;
    for (int t = 0; t < 8; ++t)
        verifiers.emplace_back([&, t] {
            auto& s = *processes[t % processes.size()];
            while (auto c = s.claim("v" + std::to_string(t), 1000, 600)) {
                std::lock_guard lock(m);
                ++taken[c->id];
            }
        });
    for (auto& t : verifiers) t.join();
    ASSERT_EQ(taken.size(), std::size_t{runs});
    for (auto& [id, times] : taken) EXPECT_EQ(times, 1) << "run " << id;
}

TEST_F(PgStoreTest, CopiesOfOneTraceFinishedAtOnceRankOnce) {
    constexpr int pairs = 15;
    for (int i = 0; i < 2 * pairs; ++i)
        store->submit({ada, "k" + std::to_string(i), "d" + std::to_string(i), 1000});
    std::vector<board::Claim> claims;
    while (auto c = store->claim("v", 1000, 600)) claims.push_back(*c);
    ASSERT_EQ(claims.size(), std::size_t{2 * pairs});
    board::PgStore other(uri);
    std::vector<board::Finish> firsts(pairs), seconds(pairs);
    // Run 2i and run 2i+1 reproduce the same trace, finished by two processes at once.
    std::thread a([&] {
        for (int i = 0; i < pairs; ++i)
            firsts[i] = store->finish(claims[2 * i], verified("t" + std::to_string(i)), 1001);
    });
    std::thread b([&] {
        for (int i = 0; i < pairs; ++i)
            seconds[i] = other.finish(claims[2 * i + 1], verified("t" + std::to_string(i)), 1001);
    });
    a.join();
    b.join();
    for (int i = 0; i < pairs; ++i) {
        EXPECT_EQ((firsts[i] == board::Finish::done) + (seconds[i] == board::Finish::done), 1)
            << "trace " << i;
        EXPECT_EQ(
            (firsts[i] == board::Finish::duplicate) + (seconds[i] == board::Finish::duplicate), 1);
    }
    board::BoardQuery q;
    q.mode = "arcade";
    q.kind = "score";
    q.limit = 1000;
    // One player: the board holds her best, one line; her runs' entries number one a trace.
    EXPECT_EQ(store->board(q).size(), 1u);
    int verifiedRuns = 0;
    for (const auto& c : claims) verifiedRuns += store->run(c.id)->state == "verified";
    EXPECT_EQ(verifiedRuns, pairs);
}

TEST_F(PgStoreTest, FailsWhileTheDatabaseIsAwayAndRecoversWhenItIsBack) {
    auto id = store->submit({ada, "k", "d", 1000}).id;
    PgCluster::shared().stop();
    EXPECT_THROW(store->run(id), board::StoreError);
    EXPECT_THROW(store->submit({ada, "k2", "d2", 1000}), board::StoreError);
    PgCluster::shared().start();
    auto r = store->run(id);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->state, "queued");
    EXPECT_FALSE(store->submit({ada, "k2", "d2", 1000}).duplicate);
}

TEST(PgStore, NamesTheDatabaseItCannotReachButNotItsPassword) {
    try {
        board::PgStore s("postgresql://board:s3cret@127.0.0.1:1/board?connect_timeout=5");
        FAIL() << "connected";
    } catch (const board::StoreError& e) {
        std::string what = e.what();
        EXPECT_NE(what.find("postgresql://board@127.0.0.1:1/board"), std::string::npos) << what;
        EXPECT_EQ(what.find("s3cret"), std::string::npos) << what;
    }
}

TEST(PgStore, ShowsAddressesWithoutTheirPassword) {
    struct {
        const char* uri;
        const char* shown;
    } cases[] = {
        {"postgresql://u:pw@h:5432/db", "postgresql://u@h:5432/db"},
        {"postgresql://u@h/db", "postgresql://u@h/db"},
        {"postgresql://h:5432/db", "postgresql://h:5432/db"},
        {"postgresql:///db?host=/run/pg", "postgresql:///db?host=/run/pg"},
        {"postgresql://u:p:w@h/db", "postgresql://u@h/db"},
        {"postgresql://u:p@w@h/db", "postgresql://u@h/db"},
        {"postgresql://h/db?password=pw", "postgresql://h/db"},
        {"postgresql://h/db?sslmode=require&password=pw&user=u",
         "postgresql://h/db?sslmode=require&user=u"},
        {"postgresql://h/db?host=/a@b", "postgresql://h/db?host=/a@b"},
    };
    for (auto& c : cases) EXPECT_EQ(board::withoutPassword(c.uri), c.shown) << c.uri;
}

}  // namespace
