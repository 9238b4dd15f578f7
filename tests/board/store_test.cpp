// The store's promises, for every store: leases, one verified run per trace, the boards.
// A store joins by adding its factory to the list at the end.
#include "board/store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <memory>
#include <optional>
#include <atomic>
#include <chrono>
#include <thread>

#include "board/pg_cluster.h"
#include "board/pg_store.h"
#include "board/sqlite_store.h"
#include "scratch_folder.h"

namespace {

using board::Claim;
using board::Finish;
using board::Outcome;

struct Factory {
    const char* name;
    std::function<std::unique_ptr<board::Store>(const std::string& folder)> make;
    std::function<std::string()> missing = [] { return std::string(); };  // why it cannot run
};

void PrintTo(const Factory& f, std::ostream* os) {
    *os << f.name;
}

class StoreContract : public testing::TestWithParam<Factory> {
protected:
    void SetUp() override {
        std::string why = GetParam().missing();
        if (!why.empty()) GTEST_SKIP() << why;
        store = GetParam().make(folder.path().string());
    }

    ScratchFolder folder{"board-store"};
    std::unique_ptr<board::Store> store;

    std::int64_t player(const std::string& name) {
        EXPECT_EQ(store->addPlayer(name, name, "hash-" + name, 100), board::AddPlayer::added);
        return store->playerByToken("hash-" + name)->id;
    }
    std::int64_t run(std::int64_t who, const std::string& keys, board::Seconds at = 1000) {
        return store->submit({who, keys, "digest-" + keys, at}).id;
    }
};

board::BoardQuery query(std::string mode, std::string kind, bool master = false,
                        std::optional<std::string> day = std::nullopt) {
    board::BoardQuery q;
    q.mode = std::move(mode);
    q.kind = std::move(kind);
    q.master = master;
    q.day = std::move(day);
    return q;
}

Outcome verified(const std::string& digest, std::int64_t score, bool master = false) {
    Outcome o;
    o.verified = true;
    o.digest = digest;
    o.master = master;
    o.program = "2.1.0";
    o.rules = 1;
    o.entries.push_back({"arcade", "score", score, 2, false, ""});
    return o;
}

TEST_P(StoreContract, KeepsNamesUniqueAndFindsPlayersByTheirTokensHash) {
    player("ada");
    EXPECT_EQ(store->addPlayer("ADA", "ada", "other", 100), board::AddPlayer::nameTaken);
    EXPECT_EQ(store->playerByToken("hash-ada")->name, "ada");
    EXPECT_FALSE(store->playerByToken("ada"));
}

TEST_P(StoreContract, RefusesTheSameRecordingTwiceAndKeepsTheFirst) {
    auto ada = player("ada"), bob = player("bob");
    auto first = store->submit({ada, "k", "d", 1});
    auto again = store->submit({bob, "k", "d", 2});
    EXPECT_FALSE(first.duplicate);
    EXPECT_TRUE(again.duplicate);
    EXPECT_EQ(again.id, first.id);
    EXPECT_EQ(store->run(first.id)->player, "ada");
}

TEST_P(StoreContract, LeasesARunToOneVerifierUntilTheLeaseEnds) {
    auto id = run(player("ada"), "k");
    auto a = store->claim("a", 1000, 60);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->id, id);
    EXPECT_EQ(a->keys, "k");
    EXPECT_FALSE(store->claim("b", 1059, 60));
    // a's verifier died: the run is b's after the lease, and a's late outcome counts no more.
    auto b = store->claim("b", 1061, 60);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->attempt, 2);
    EXPECT_EQ(store->finish(*a, verified(std::string(64, 'a'), 5), 1062), Finish::lost);
    EXPECT_EQ(store->finish(*b, verified(std::string(64, 'a'), 5), 1063), Finish::done);
    EXPECT_EQ(store->finish(*b, verified(std::string(64, 'a'), 5), 1064), Finish::lost);
    EXPECT_EQ(store->run(id)->state, "verified");
    EXPECT_EQ(store->board(query("arcade", "score")).size(), 1u);
}

TEST_P(StoreContract, GivesUpARunWhoseVerifiersAllDied) {
    auto id = run(player("ada"), "k");
    for (int i = 0; i < board::maxAttempts; ++i) ASSERT_TRUE(store->claim("v", 1000 + i * 100, 60));
    EXPECT_FALSE(store->claim("v", 2000, 60));
    auto r = store->run(id);
    EXPECT_EQ(r->state, "rejected");
    EXPECT_NE(r->reason.find("never finished"), std::string::npos) << r->reason;
}

TEST_P(StoreContract, RanksOneVerifiedRunATraceAndRejectsTheLaterCopy) {
    auto ada = player("ada"), bob = player("bob");
    auto first = run(ada, "one"), copy = run(bob, "one with a comment");
    auto a = store->claim("v", 1000, 60), b = store->claim("v", 1000, 60);
    EXPECT_EQ(store->finish(*a, verified(std::string(64, 'e'), 50), 1001), Finish::done);
    EXPECT_EQ(store->finish(*b, verified(std::string(64, 'e'), 50), 1002), Finish::duplicate);
    auto r = store->run(copy);
    EXPECT_EQ(r->state, "rejected");
    EXPECT_EQ(r->duplicateOf, first);
    auto lines = store->board(query("arcade", "score"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].player, "ada");
}

// A clip's bytes come back as they went in (a GIF holds NULs and high bytes), once a run:
// a second clip of the same run leaves the first.
TEST_P(StoreContract, KeepsARunsClipOnceAndWhole) {
    auto id = run(player("ada"), "k"), other = run(player("bob"), "j");
    EXPECT_FALSE(store->clip(id));
    using namespace std::string_literals;
    const std::string gif = "GIF89a\x00\xff\x80\x00;"s;
    store->putClip(id, gif);
    store->putClip(id, "GIF89a later");
    EXPECT_EQ(store->clip(id), gif);
    EXPECT_FALSE(store->clip(other));
    EXPECT_FALSE(store->clip(id + other + 100));
}

TEST_P(StoreContract, RanksEachPlayersBestByScoreThenByWhoCameFirst) {
    auto ada = player("ada"), bob = player("bob"), cy = player("cy");
    struct {
        std::int64_t who;
        std::int64_t score;
        board::Seconds at;
        bool master;
    } runs[] = {{ada, 10, 1000, false},
                {bob, 30, 1000, false},
                {ada, 30, 1000, false},
                {cy, 99, 1000, true},
                {cy, 5, 90000, false}};
    int n = 0;
    for (auto& r : runs) {
        run(r.who, "k" + std::to_string(n), r.at);
        auto c = store->claim("v", 100000, 60);
        ASSERT_TRUE(c);
        store->finish(*c, verified(std::string(63, 'a') + std::to_string(n++), r.score, r.master),
                      100001);
    }
    auto lines = store->board(query("arcade", "score"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].player, "bob");  // 30, first to it
    EXPECT_EQ(lines[1].player, "ada");  // 30 (better than her 10), later
    EXPECT_EQ(lines[1].entry.score, 30);
    EXPECT_EQ(lines[2].player, "cy");  // the master run ranks apart
    EXPECT_EQ(lines[2].entry.score, 5);
    EXPECT_EQ(lines[0].rank, 1);
    EXPECT_EQ(lines[2].rank, 3);
    auto master = store->board(query("arcade", "score", true));
    ASSERT_EQ(master.size(), 1u);
    EXPECT_EQ(master[0].entry.score, 99);
    auto secondDay = store->board(query("arcade", "score", false, "1970-01-02"));
    ASSERT_EQ(secondDay.size(), 1u);
    EXPECT_EQ(secondDay[0].player, "cy");
    EXPECT_TRUE(store->board(query("sim", "score")).empty());
    EXPECT_TRUE(store->board(query("arcade", "trick")).empty());
}

// Names and recordings are stored as given, whatever they hold: values go in as parameters.
TEST_P(StoreContract, KeepsHostileTextAsText) {
    std::string name = "x'); DROP TABLE runs;--";
    ASSERT_EQ(store->addPlayer(name, name, "h", 1), board::AddPlayer::added);
    std::string keys("a\0b'\"; DELETE FROM players", 26);
    auto id = store->submit({store->playerByToken("h")->id, keys, "dk", 1}).id;
    EXPECT_EQ(store->keys(id), keys);
    EXPECT_EQ(store->run(id)->player, name);
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreContract,
                         testing::Values(Factory{"sqlite",
                                                 [](const std::string& folder) {
                                                     return std::make_unique<board::SqliteStore>(
                                                         folder + "/board.sqlite");
                                                 }},
                                         Factory{"postgresql",
                                                 [](const std::string&) {
                                                     return std::make_unique<board::PgStore>(
                                                         PgCluster::shared().newDatabase());
                                                 },
                                                 PgCluster::missing}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SqliteStore, NamesTheFileItCannotOpen) {
    try {
        board::SqliteStore store("/nonexistent/folder/board.sqlite");
        FAIL() << "opened";
    } catch (const board::StoreError& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/folder/board.sqlite"),
                  std::string::npos);
    }
}

// A write waiting for the database (here another connection holds its write lock, as a
// slow fsync would) keeps the board's readers waiting on nothing: they read the last commit.
TEST(SqliteStore, ReadsTheBoardWhileAWriteWaits) {
    ScratchFolder folder{"board-store-read"};
    std::string file = folder.path().string() + "/board.sqlite";
    board::SqliteStore store(file);
    ASSERT_EQ(store.addPlayer("Ada", "ada", "h", 1), board::AddPlayer::added);
    std::int64_t ada = store.playerByToken("h")->id;
    std::int64_t first = store.submit({ada, "first", "d1", 1}).id;

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::atomic<bool> submitted{false};
    std::thread writer([&] {
        try {
            store.submit({ada, "second", "d2", 2});
            submitted = true;
        } catch (const board::StoreError&) {  // the lock outlasted the busy timeout
        }
    });
    // Let the writer take the store and wait on the lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(store.board(query("arcade", "score")).empty());
    EXPECT_EQ(store.keys(first), "first");
    EXPECT_FALSE(submitted) << "the board was read only after the write went through";
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    writer.join();
    sqlite3_close(other);
    EXPECT_TRUE(submitted);
}

}  // namespace
