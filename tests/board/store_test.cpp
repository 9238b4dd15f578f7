// The store's promises, for every store: leases, one verified run per trace, the boards.
// A store joins by adding its factory to the list at the end.
#include "board/store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <pqxx/pqxx>
#include <thread>
#include <tuple>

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
    std::function<std::string(const std::string& folder)> place;  // a new store's file or address
    std::function<std::unique_ptr<board::Store>(const std::string& place)> open;
    std::function<void(const std::string& place, const std::string& sql)> exec;  // SQL beside it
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
        where = GetParam().place(folder.path().string());
        store = GetParam().open(where);
    }

    ScratchFolder folder{"board-store"};
    std::string where;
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

// A ride for the tests of bests: who, the score (and trick score) verification found, the
// day (0: 1 January 1970, 1: the next) and master mode.
struct Ride {
    int who;
    std::int64_t score;
    int day = 0;
    bool master = false;
};

// A line as the tests compare it: who, which run, what the line shows of its entry (score,
// speed, trick) and of its run (digest, when, scripted by pass, verifier).
using Line = std::tuple<std::string, std::int64_t, std::int64_t, int, std::string, std::string,
                        board::Seconds, bool, std::string>;

std::vector<Line> linesOf(const std::vector<board::BoardLine>& lines) {
    std::vector<Line> out;
    for (const auto& l : lines)
        out.emplace_back(l.player, l.run, l.entry.score, l.entry.speed, l.entry.trick, l.digest,
                         l.submittedAt, l.scriptedByPass, l.program);
    return out;
}

class BestsTest : public StoreContract {
protected:
    std::vector<std::int64_t> players;
    std::vector<std::int64_t> ids;  // the rides' runs, in the order submitted
    std::vector<Claim> claims;
    std::vector<Ride> rides;

    void SetUp() override {
        StoreContract::SetUp();
        if (!store) return;
        for (const char* name : {"ada", "bob", "cy"}) players.push_back(player(name));
    }
    // Submits and claims each ride; finish(i) stores ride i's verdict, in any order.
    void take(const std::vector<Ride>& more) {
        for (const Ride& r : more) {
            std::size_t n = rides.size();
            rides.push_back(r);
            ids.push_back(run(players[r.who], "ride" + std::to_string(n), 1000 + r.day * 86400));
            auto c = store->claim("v", 100000, 3600);
            ASSERT_TRUE(c);
            ASSERT_EQ(c->id, ids.back());
            claims.push_back(*c);
        }
    }
    // Ride i as verified: its score on the score board, and on the trick board its score
    // plus one; speed i + 1 and a trick naming i, so that a line shows whose entry it holds.
    Outcome outcomeOf(std::size_t i) const {
        Outcome o = verified(digestOf(i), rides[i].score, rides[i].master);
        o.program = programOf(i);
        o.scriptedByPass = i % 3 == 0;
        o.entries[0].speed = static_cast<int>(i) + 1;
        o.entries.push_back({"arcade", "trick", rides[i].score + 1, static_cast<int>(i) + 1, false,
                             "{\"ride\":" + std::to_string(i) + "}"});
        // Half of them list the trick first: the store must not rely on the order given.
        if (i % 2) std::swap(o.entries[0], o.entries[1]);
        return o;
    }
    static std::string programOf(std::size_t i) { return "2.1." + std::to_string(i); }
    static std::string digestOf(std::size_t i) {
        std::string n = std::to_string(i);
        return std::string(64 - n.size(), 'b') + n;
    }
    Finish finish(std::size_t i, board::Store& on) {
        return on.finish(claims[i], outcomeOf(i), 100001);
    }
    void finish(std::size_t i) { EXPECT_EQ(finish(i, *store), Finish::done) << "ride " << i; }

    // The lines a board must show, found here apart from any store: each player's best
    // ride (by score, then the earliest submitted) among those finished, in the board's order.
    std::vector<Line> expected(const std::vector<bool>& finished, const std::string& kind,
                               std::optional<int> day, bool master = false) const {
        std::map<int, std::size_t> best;
        for (std::size_t i = 0; i < rides.size(); ++i) {
            const Ride& r = rides[i];
            if (!finished[i] || r.master != master || (day && r.day != *day)) continue;
            auto at = best.find(r.who);
            if (at == best.end() || r.score > rides[at->second].score) best[r.who] = i;
        }
        std::vector<std::size_t> order;
        for (auto [who, i] : best) order.push_back(i);
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return std::pair(-rides[a].score, ids[a]) < std::pair(-rides[b].score, ids[b]);
        });
        const char* names[] = {"ada", "bob", "cy"};
        std::vector<Line> out;
        for (std::size_t i : order) {
            bool trick = kind == "trick";
            out.emplace_back(names[rides[i].who], ids[i], rides[i].score + (trick ? 1 : 0),
                             static_cast<int>(i) + 1,
                             trick ? "{\"ride\":" + std::to_string(i) + "}" : "", digestOf(i),
                             1000 + rides[i].day * 86400, i % 3 == 0, programOf(i));
        }
        return out;
    }
    static std::optional<std::string> dayName(std::optional<int> day) {
        if (!day) return std::nullopt;
        return *day == 0 ? "1970-01-01" : "1970-01-02";
    }
    // Every board the rides can be on, beside what it must show.
    void expectEveryBoard(const std::vector<bool>& finished, board::Store& on) {
        for (bool master : {false, true})
            for (const char* kind : {"score", "trick"})
                for (std::optional<int> day :
                     {std::optional<int>(), std::optional<int>(0), std::optional<int>(1)})
                    EXPECT_EQ(linesOf(on.board(query("arcade", kind, master, dayName(day)))),
                              expected(finished, kind, day, master))
                        << kind << (master ? " master" : "") << " day "
                        << dayName(day).value_or("all");
    }
};

// Each case: the rides in the order submitted, and the order their verdicts come in.
struct BestsCase {
    const char* what;
    std::vector<Ride> rides;
    std::vector<std::size_t> finishOrder;
};

TEST_P(BestsTest, KeepsEachPlayersBestWhateverOrderTheVerdictsComeIn) {
    const BestsCase cases[] = {
        {"a later, better run takes the player's place", {{0, 10}, {1, 20}, {0, 30}}, {0, 1, 2}},
        {"a later, lower run leaves it", {{0, 30}, {0, 10}}, {0, 1}},
        {"a lower run verified first gives way", {{0, 10}, {0, 30}}, {1, 0}},
        {"an equal score: the run submitted first keeps the place, verified last",
         {{0, 30}, {1, 30}, {0, 30}},
         {2, 1, 0}},
        {"an equal score verified later leaves the earlier run", {{0, 30}, {0, 30}}, {0, 1}},
        {"each day its own best, the board of all days the best of them",
         {{0, 50}, {0, 20, 1}, {1, 30, 1}, {1, 10}},
         {1, 0, 3, 2}},
        {"master runs ranked apart, on their own days",
         {{0, 5}, {0, 99, 0, true}, {1, 40, 1, true}, {1, 6, 1}},
         {1, 2, 0, 3}},
    };
    for (const BestsCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case on a board of its own.
        store.reset();
        where = GetParam().place((folder.path() / std::to_string(&c - cases)).string());
        std::filesystem::create_directories(folder.path() / std::to_string(&c - cases));
        store = GetParam().open(where);
        players.clear();
        rides.clear();
        ids.clear();
        claims.clear();
        for (const char* name : {"ada", "bob", "cy"}) players.push_back(player(name));
        take(c.rides);
        std::vector<bool> finished(rides.size(), false);
        for (std::size_t i : c.finishOrder) {
            finish(i);
            finished[i] = true;
            expectEveryBoard(finished, *store);
        }
    }
}

TEST_P(BestsTest, RanksNoCopyAndNoRejectedRun) {
    take({{0, 10}, {1, 10}, {2, 80}});
    finish(0);
    // Bob's run is Ada's trace again, cy's was rejected: neither is ranked anywhere.
    EXPECT_EQ(store->finish(claims[1], verified(digestOf(0), 10), 100001), Finish::duplicate);
    Outcome rejected = outcomeOf(2);
    rejected.verified = false;
    rejected.reason = "the run did not reproduce";
    EXPECT_EQ(store->finish(claims[2], rejected, 100001), Finish::done);
    expectEveryBoard({true, false, false}, *store);
}

// A board file kept before bests has entries and no bests (the rest of its schema is the
// same): opened, its bests are found from its entries, and its boards read as before.
TEST_P(BestsTest, FindsTheBestsOfABoardKeptBeforeThem) {
    take({{0, 10}, {1, 30}, {0, 30}, {0, 20, 1}, {2, 99, 0, true}, {1, 30, 1}, {2, 50, 1}});
    std::vector<bool> finished(rides.size(), true);
    for (std::size_t i = 0; i < rides.size(); ++i) finish(i);
    take({{2, 70}});
    finished.push_back(false);
    store.reset();
    GetParam().exec(where, "DROP TABLE bests");
    store = GetParam().open(where);
    expectEveryBoard(finished, *store);
    // Opened again, nothing is found twice; and the bests are kept from there on.
    store.reset();
    store = GetParam().open(where);
    expectEveryBoard(finished, *store);
    finish(rides.size() - 1);
    finished.back() = true;
    expectEveryBoard(finished, *store);
}

// Verifiers in two processes (here two stores, each with its own connections) finishing
// runs of the same players at once, most of them Ada's, with many equal scores.
TEST_P(BestsTest, KeepsTheBestsOfOnePlayerVerifiedManyAtOnce) {
    std::vector<Ride> many;
    for (int i = 0; i < 48; ++i)
        many.push_back({i % 4 == 3 ? 1 : 0, 10 * ((i * 7) % 4), (i / 2) % 2, i % 11 == 5});
    take(many);
    auto second = GetParam().open(where);
    std::vector<std::size_t> order(rides.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = (i * 29) % order.size();
    std::atomic<std::size_t> next{0};
    std::vector<std::string> failures;
    std::mutex failed;
    std::vector<std::thread> verifiers;
    for (int t = 0; t < 8; ++t)
        verifiers.emplace_back([&, t] {
            board::Store& on = t % 2 ? *second : *store;
            for (std::size_t n; (n = next++) < order.size();) {
                try {
                    if (finish(order[n], on) != Finish::done)
                        throw std::runtime_error("not stored as done");
                } catch (const std::exception& e) {
                    std::lock_guard lock(failed);
                    failures.push_back("ride " + std::to_string(order[n]) + ": " + e.what());
                }
            }
        });
    for (auto& v : verifiers) v.join();
    EXPECT_TRUE(failures.empty()) << failures.front();
    expectEveryBoard(std::vector<bool>(rides.size(), true), *store);
    expectEveryBoard(std::vector<bool>(rides.size(), true), *second);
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

void sqliteExec(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "") << " in " << sql;
    sqlite3_free(error);
    sqlite3_close(db);
}

void pgExec(const std::string& uri, const std::string& sql) {
    pqxx::connection c(uri);
    pqxx::work w(c);
    w.exec(sql);
    w.commit();
}

const auto stores = testing::Values(
    Factory{"sqlite", [](const std::string& folder) { return folder + "/board.sqlite"; },
            [](const std::string& file) { return std::make_unique<board::SqliteStore>(file); },
            sqliteExec},
    Factory{"postgresql", [](const std::string&) { return PgCluster::shared().newDatabase(); },
            [](const std::string& uri) { return std::make_unique<board::PgStore>(uri); }, pgExec,
            PgCluster::missing});
const auto storeName = [](const auto& info) { return std::string(info.param.name); };
INSTANTIATE_TEST_SUITE_P(Stores, StoreContract, stores, storeName);
INSTANTIATE_TEST_SUITE_P(Stores, BestsTest, stores, storeName);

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
