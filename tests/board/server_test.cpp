// The real moxyl-board over loopback. Here its verifier is the hostile one: every run it
// is given must come back rejected with its reason while the server goes on serving.
// (server_verify_test.cpp verifies with the real game.) Each runs on both stores: SQLite in
// the server's folder, and PostgreSQL in a cluster the tests start.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <pqxx/pqxx>
#include <thread>

#include "board/board_server.h"
#include "board/pg_cluster.h"
#include "scratch_folder.h"

namespace {

using nlohmann::json;

bool onPostgresql(const std::string& store) {
    return store == "postgresql";
}

// `args` and the arguments that name the store: for PostgreSQL a new database of the test
// cluster's (none where the cluster cannot run: those tests are skipped).
std::vector<std::string> withStore(const std::string& store, std::vector<std::string> args) {
    if (onPostgresql(store) && PgCluster::missing().empty()) {
        args.push_back("--db");
        args.push_back(PgCluster::shared().newDatabase());
    }
    return args;
}

// The processes `pid` started that are still there (from any of its threads).
std::vector<pid_t> childrenOf(pid_t pid) {
    std::vector<pid_t> out;
    std::error_code e;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", e)) {
        std::ifstream in(task.path() / "children");
        for (pid_t c; in >> c;) out.push_back(c);
    }
    return out;
}

void skipWithoutTheStore(const std::string& store) {
    if (onPostgresql(store) && !PgCluster::missing().empty()) GTEST_SKIP() << PgCluster::missing();
}

class HostileBoard : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override { skipWithoutTheStore(GetParam()); }

    ScratchFolder folder{"board-server"};
    std::vector<std::string> args =
        withStore(GetParam(), {"--cpu-seconds", "1", "--wall-seconds", "3", "--memory-mib", "256",
                               "--verifiers", "4", "--runs-per-minute", "600"});
    BoardServer server{(folder.path() / "data").string(), HOSTILE_VERIFIER, args};

    // Everything the store holds, as bytes.
    std::string stored() {
        auto at = std::find(args.begin(), args.end(), "--db");
        if (at == args.end())
            return readBytes(folder.path().string() + "/data/board.sqlite") +
                   readBytes(folder.path().string() + "/data/board.sqlite-wal");
        pqxx::connection c(*(at + 1));
        pqxx::nontransaction w(c);
        std::string all;
        for (const char* table : {"players", "runs", "entries"})
            for (const auto& row : w.exec(std::string("SELECT t::text FROM ") + table + " t"))
                all += row[0].as<std::string>() + "\n";
        return all;
    }

    std::string token(const std::string& name) {
        Reply r = newPlayer(server, name);
        EXPECT_EQ(r.status, 201) << r.text;
        return r.body.is_object() ? r.body.value("token", "") : "";
    }
};

TEST_P(HostileBoard, RejectsEveryHostileVerifierWithItsReasonAndStaysUp) {
    std::string t = token("Mallory");
    struct Case {
        const char* recording;
        const char* reason;
    } cases[] = {{"loop\n", "CPU limit"}, {"sleep\n", "did not finish within 3 s"},
                 {"crash\n", "SIGSEGV"},  {"eat\n", "out of memory"},
                 {"write\n", ""},         {"spew\n", "output limit"},
                 {"lie\n", "disagree"},   {"lines\n", "one line"},
                 {"socket 9\n", ""}};
    std::vector<std::pair<std::int64_t, const Case*>> ids;
    for (const Case& c : cases) {
        Reply r = submit(server, t, c.recording);
        ASSERT_EQ(r.status, 202) << r.text;
        EXPECT_EQ(r.body["state"], "queued");
        ids.push_back({r.body["id"].get<std::int64_t>(), &c});
    }
    for (auto [id, c] : ids) {
        json run = waitForVerdict(server, id);
        EXPECT_EQ(run["state"], "rejected") << c->recording << run.dump();
        EXPECT_NE(run.value("reason", "").find(c->reason), std::string::npos)
            << c->recording << run.dump();
    }
    EXPECT_TRUE(server.running());
    Reply board = get(server, "/api/v1/board?mode=arcade&kind=score");
    EXPECT_EQ(board.status, 200);
    EXPECT_TRUE(board.body["entries"].empty()) << board.text;
}

TEST_P(HostileBoard, AnswersBadRequestsWithTheirStatus) {
    std::string t = token("Alice");
    EXPECT_EQ(submit(server, std::string(64, '0'), "x").status, 401);
    EXPECT_EQ(submit(server, "not-a-token", "x").status, 401);
    EXPECT_EQ(get(server, "/api/v1/runs/1").status, 404);
    auto none = server.client().Post("/api/v1/runs", "x", "text/plain");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->status, 401);
    EXPECT_EQ(none->get_header_value("WWW-Authenticate"), "Bearer");
    EXPECT_EQ(submit(server, t, std::string(64 * 1024 + 1, 'x')).status, 413);
    // A chunked body has no length to check before it is read: refused before it is read.
    httplib::Headers chunked = {{"Authorization", "Bearer " + t}, {"Transfer-Encoding", "chunked"}};
    auto longBody =
        server.client().Post("/api/v1/runs", chunked, "6\r\ncrash\n\r\n0\r\n\r\n", "text/plain");
    ASSERT_TRUE(longBody);
    EXPECT_EQ(longBody->status, 411);
    EXPECT_EQ(submit(server, t, "").status, 400);
    httplib::Headers auth = {{"Authorization", "Bearer " + t}};
    auto json415 = server.client().Post("/api/v1/runs", auth, "loop\n", "application/json");
    ASSERT_TRUE(json415);
    EXPECT_EQ(json415->status, 415);

    Reply whole = submit(server, t, "lie\n" + std::string(64 * 1024 - 4, '#'));
    EXPECT_EQ(whole.status, 202) << "64 KiB is allowed";
    Reply first = submit(server, t, "crash\n");
    ASSERT_EQ(first.status, 202);
    Reply again = submit(server, token("Bob"), "crash\n");
    EXPECT_EQ(again.status, 409);
    EXPECT_EQ(again.body["id"], first.body["id"]);

    auto keys = server.client().Get(
        ("/runs/" + std::to_string(first.body["id"].get<int>()) + ".keys").c_str());
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->body, "crash\n");
    EXPECT_EQ(keys->get_header_value("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(keys->get_header_value("X-Content-Type-Options"), "nosniff");

    for (const char* bad : {"/api/v1/board", "/api/v1/board?mode=arcade&kind=speed",
                            "/api/v1/board?mode=moon&kind=score",
                            "/api/v1/board?mode=arcade&kind=score&day=2027-02-30",
                            "/api/v1/board?mode=arcade&kind=score&day=1'%20OR%20'1'='1",
                            "/api/v1/board?mode=arcade&kind=score&master=yes"})
        EXPECT_EQ(get(server, bad).status, 400) << bad;
    EXPECT_EQ(get(server, "/api/v1/board?mode=sim&kind=trick&day=2027-01-04").status, 200);
    EXPECT_EQ(get(server, "/api/v1/runs/99999999999999999999").status, 404);
    EXPECT_EQ(get(server, "/nothing").status, 404);
    EXPECT_TRUE(server.running());
}

// The page at / runs only its own script and style, and the API's replies are not cached.
TEST_P(HostileBoard, ServesThePageUnderAStrictPolicy) {
    for (const char* path : {"/", "/board.js", "/board.css"}) {
        auto r = server.client().Get(path);
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->status, 200) << path;
        std::string policy = r->get_header_value("Content-Security-Policy");
        EXPECT_NE(policy.find("script-src 'self'"), std::string::npos) << policy;
        EXPECT_NE(policy.find("default-src 'none'"), std::string::npos) << policy;
        EXPECT_EQ(policy.find("unsafe"), std::string::npos) << policy;
    }
    auto api = server.client().Get("/api/v1/board?mode=arcade&kind=score");
    ASSERT_TRUE(api);
    EXPECT_EQ(api->get_header_value("Cache-Control"), "no-store");
    EXPECT_EQ(api->get_header_value("Content-Security-Policy"),
              "default-src 'none'; frame-ancestors 'none'");
}

// A page on another origin may use the API, and only the API: the browser's preflight for
// a POST with a token and a recording is answered, every API reply (errors too) lets any
// origin read it, and none allows credentials. The board's page and files stay its own.
TEST_P(HostileBoard, LetsPagesOfOtherOriginsUseTheApiAlone) {
    const httplib::Headers asked = {{"Origin", "http://127.0.0.1:9"},
                                    {"Access-Control-Request-Method", "POST"},
                                    {"Access-Control-Request-Headers", "authorization,content-type"}};
    for (const char* path : {"/api/v1/runs", "/api/v1/players"}) {
        auto r = server.client().Options(path, asked);
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->status, 204) << path;
        EXPECT_EQ(r->get_header_value("Access-Control-Allow-Origin"), "*") << path;
        EXPECT_NE(r->get_header_value("Access-Control-Allow-Methods").find("POST"),
                  std::string::npos);
        std::string headers = r->get_header_value("Access-Control-Allow-Headers");
        EXPECT_NE(headers.find("Authorization"), std::string::npos) << headers;
        EXPECT_NE(headers.find("Content-Type"), std::string::npos) << headers;
        EXPECT_FALSE(r->has_header("Access-Control-Allow-Credentials")) << path;
    }
    const httplib::Headers from = {{"Origin", "http://127.0.0.1:9"}};
    std::string t = token("Orla");
    httplib::Headers bad = from;
    bad.insert({"Authorization", "Bearer " + std::string(64, '0')});
    httplib::Headers good = from;
    good.insert({"Authorization", "Bearer " + t});
    struct Case {
        const char* what;
        httplib::Result reply;
        int status;
    } cases[] = {
        {"the board", server.client().Get("/api/v1/board?mode=arcade&kind=score", from), 200},
        {"a new player", server.client().Post("/api/v1/players", from, "{\"name\":\"Orlo\"}",
                                              "application/json"), 201},
        {"a run", server.client().Post("/api/v1/runs", good, "crash\n", "text/plain"), 202},
        {"a bad token", server.client().Post("/api/v1/runs", bad, "crash\n", "text/plain"), 401},
        {"a run sent again", server.client().Post("/api/v1/runs", good, "crash\n", "text/plain"),
         409},
        {"a body over the cap", server.client().Post("/api/v1/runs", good,
                                                      std::string(64 * 1024 + 1, 'x'), "text/plain"),
         413},
        {"no such run", server.client().Get("/api/v1/runs/999", from), 404},
    };
    for (Case& c : cases) {
        ASSERT_TRUE(c.reply) << c.what;
        EXPECT_EQ(c.reply->status, c.status) << c.what << c.reply->body;
        EXPECT_EQ(c.reply->get_header_value("Access-Control-Allow-Origin"), "*") << c.what;
        EXPECT_NE(c.reply->get_header_value("Access-Control-Expose-Headers").find("Retry-After"),
                  std::string::npos)
            << c.what;
        EXPECT_FALSE(c.reply->has_header("Access-Control-Allow-Credentials")) << c.what;
    }
    for (const char* path : {"/", "/board.js", "/runs/1.keys", "/runs/1.gif"}) {
        auto r = server.client().Get(path, from);
        ASSERT_TRUE(r) << path;
        EXPECT_FALSE(r->has_header("Access-Control-Allow-Origin")) << path;
        auto o = server.client().Options(path, asked);
        ASSERT_TRUE(o) << path;
        EXPECT_NE(o->status, 204) << path;
        EXPECT_FALSE(o->has_header("Access-Control-Allow-Origin")) << path;
    }
}

// Names that try SQL or a script are refused by the name rules, others kept as given and
// told as JSON text; a name is unique without regard to case or width.
TEST_P(HostileBoard, KeepsNamesSafeAndUnique) {
    for (const char* bad : {"Robert'); DROP TABLE players;--", "<script>alert(1)</script>",
                            "<img src=x>", "a\"}, {\"x\": 1", "x\x1b[2J"}) {
        Reply r = newPlayer(server, bad);
        EXPECT_EQ(r.status, 400) << bad << r.text;
    }
    EXPECT_EQ(newPlayer(server, "DROP TABLE runs").status, 201);
    EXPECT_EQ(newPlayer(server, "drop table RUNS").status, 409);
    EXPECT_EQ(newPlayer(server, "\xef\xbc\xa4rop table runs").status, 409);
    for (const char* body : {"{\"name\": 5}", "{\"name\": \"\xff\xfe\xfd\"}", "[\"Eve\"]"}) {
        auto raw = server.client().Post("/api/v1/players", body, "application/json");
        ASSERT_TRUE(raw);
        EXPECT_EQ(raw->status, 400) << body;
    }
    auto raw = server.client().Post("/api/v1/players", "{nope", "application/json");
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->status, 400);
    // The players table is whole: the name that looked like SQL is only a name.
    EXPECT_EQ(newPlayer(server, "Carol").status, 201);
}

// The token is shown once and kept only as its hash.
TEST_P(HostileBoard, KeepsNoTokenInTheClear) {
    std::string t = token("Dora");
    ASSERT_EQ(t.size(), 64u);
    EXPECT_EQ(submit(server, t, "crash\n").status, 202);
    EXPECT_EQ(server.stop(), 0);
    std::string bytes = stored();
    EXPECT_NE(bytes.find("Dora"), std::string::npos);  // the store was read
    EXPECT_EQ(bytes.find(t), std::string::npos);
}

// A full queue refuses the next run at once, though the server counts the queue in the store
// only now and then: it counts its own submissions in between.
TEST_P(HostileBoard, RefusesTheRunBeyondAFullQueue) {
    BoardServer full{(folder.path() / "full").string(), HOSTILE_VERIFIER,
                     withStore(GetParam(), {"--verifiers", "1", "--max-queued", "3",
                                            "--wall-seconds", "60"})};
    Reply p = newPlayer(full, "Queue");
    ASSERT_EQ(p.status, 201);
    const std::string t = p.body["token"];
    // The one verifier sleeps on the first; the queue holds three runs at the third.
    for (const char* run : {"sleep 1\n", "sleep 2\n", "sleep 3\n"})
        EXPECT_EQ(submit(full, t, run).status, 202) << run;
    httplib::Headers h = {{"Authorization", "Bearer " + t}};
    auto refused = full.client().Post("/api/v1/runs", h, "sleep 4\n", "text/plain");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 503);
    EXPECT_EQ(refused->get_header_value("Retry-After"), "60");
    EXPECT_NE(refused->body.find("too many runs to verify"), std::string::npos) << refused->body;
    EXPECT_EQ(submit(full, t, "sleep 5\n").status, 503);
    full.kill9();
}

TEST_P(HostileBoard, AnswersAFloodWith429Or503AndNeverFalls) {
    BoardServer small{
        (folder.path() / "small").string(), HOSTILE_VERIFIER,
        withStore(GetParam(), {"--runs-per-minute", "5", "--players-per-minute", "3",
                               "--connections", "2", "--waiting", "4", "--max-queued", "1000"})};
    Reply p = newPlayer(small, "Flood");
    ASSERT_EQ(p.status, 201);
    std::string t = p.body["token"];
    std::map<int, int> statuses;
    for (int i = 0; i < 30; ++i)
        statuses[submit(small, t, "lie " + std::to_string(i) + "\n").status]++;
    EXPECT_EQ(statuses[202], 10) << "a burst of twice the minute's share";
    EXPECT_EQ(statuses[429], 20);
    for (int i = 0; i < 10; ++i) statuses[newPlayer(small, "Flood" + std::to_string(i)).status]++;
    EXPECT_GT(statuses[429], 20);

    // Many connections at once, each holding its socket: those beyond the threads and
    // the waiting room are answered 503 at once (or wait in the backlog), none crashes it.
    std::atomic<int> ok{0}, busy{0}, other{0};
    std::vector<std::future<void>> clients;
    for (int i = 0; i < 64; ++i) {
        clients.push_back(std::async(std::launch::async, [&] {
            for (int j = 0; j < 5; ++j) {
                auto r = small.client().Get("/api/v1/board?mode=arcade&kind=score");
                if (r && r->status == 200)
                    ok++;
                else if (r && r->status == 503)
                    busy++;
                else
                    other++;
            }
        }));
    }
    for (auto& c : clients) c.get();
    EXPECT_GT(ok.load(), 0);
    EXPECT_EQ(ok + busy + other, 320);
    EXPECT_TRUE(small.running());
    EXPECT_EQ(get(small, "/api/v1/board?mode=arcade&kind=score").status, 200);
    EXPECT_EQ(small.stop(), 0);
}

// With every thread serving a connection kept open, a new connection is served after the
// open one's next request, whose reply asks its client to close, and not after the hundred
// requests a kept connection may make. Nothing waiting, a connection is kept.
TEST_P(HostileBoard, ServesAWaitingConnectionBeforeAKeptOneGoesOn) {
    BoardServer one{(folder.path() / "one").string(), HOSTILE_VERIFIER,
                    withStore(GetParam(), {"--connections", "1"})};
    const char* path = "/api/v1/board?mode=arcade&kind=score";
    httplib::Client kept("127.0.0.1", one.port());
    kept.set_keep_alive(true);
    auto first = kept.Get(path);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 200);
    EXPECT_NE(first->get_header_value("Connection"), "close");
    std::atomic<bool> answered{false};
    std::thread other([&] {
        auto r = one.client().Get("/api/v1/board?mode=sim&kind=trick");
        answered = r && r->status == 200;
    });
    int requests = 0;
    bool askedToClose = false;
    while (!answered && requests < 1000) {
        auto r = kept.Get(path);
        ASSERT_TRUE(r);
        ++requests;
        askedToClose = askedToClose || r->get_header_value("Connection") == "close";
    }
    other.join();
    EXPECT_TRUE(answered);
    EXPECT_TRUE(askedToClose);
    EXPECT_LT(requests, 50) << "the waiting connection was served only when the kept one ended";
}

// Submissions beyond a quarter of the threads, all waiting for the store, are answered 503
// at once with Retry-After rather than held; every one taken (202) is kept.
TEST_P(HostileBoard, AnswersSubmissionsBeyondWhatTheStoreTakesAtOnce503) {
    BoardServer small{(folder.path() / "storing").string(), HOSTILE_VERIFIER,
                      withStore(GetParam(), {"--connections", "4", "--runs-per-minute", "100000"})};
    Reply p = newPlayer(small, "Stack");
    ASSERT_EQ(p.status, 201);
    const httplib::Headers auth = {{"Authorization", "Bearer " + p.body["token"].get<std::string>()}};
    std::mutex m;
    std::vector<std::int64_t> taken;
    std::atomic<int> busy{0}, other{0};
    std::vector<std::future<void>> clients;
    for (int i = 0; i < 4; ++i)
        clients.push_back(std::async(std::launch::async, [&, i] {
            httplib::Client c("127.0.0.1", small.port());
            c.set_keep_alive(true);
            for (int j = 0; j < 50; ++j) {
                auto r = c.Post("/api/v1/runs", auth, "lie " + std::to_string(i * 1000 + j) + "\n",
                                "text/plain");
                if (r && r->status == 202) {
                    std::lock_guard lock(m);
                    taken.push_back(json::parse(r->body)["id"]);
                } else if (r && r->status == 503 && r->get_header_value("Retry-After") == "1" &&
                           r->body.find("busy storing") != std::string::npos) {
                    busy++;
                } else {
                    other++;
                }
            }
        }));
    for (auto& c : clients) c.get();
    EXPECT_GT(busy.load(), 0);
    EXPECT_EQ(other.load(), 0);
    ASSERT_FALSE(taken.empty());
    for (std::int64_t id : taken)
        EXPECT_EQ(get(small, "/api/v1/runs/" + std::to_string(id)).status, 200) << id;
}

// The sandboxed children are forked from a process of the verifiers' own, made before the
// server's threads, and never from the server itself. Without that process the server
// stops (status 1) rather than queue runs that nothing verifies.
TEST_P(HostileBoard, VerifiesInAProcessOfItsOwnAndStopsWithoutIt) {
    std::string t = token("Vera");
    Reply r = submit(server, t, "pass 11 1500\n");
    ASSERT_EQ(r.status, 202) << r.text;
    std::vector<pid_t> direct, below;
    for (int i = 0; i < 400 && below.empty(); ++i) {
        direct = childrenOf(server.pid());
        below.clear();
        for (pid_t c : direct)
            for (pid_t g : childrenOf(c)) below.push_back(g);
        if (below.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_EQ(direct.size(), 1u) << "the server itself forked";
    auto exe = [](pid_t p) {
        std::error_code e;
        return std::filesystem::read_symlink("/proc/" + std::to_string(p) + "/exe", e);
    };
    EXPECT_EQ(exe(direct[0]), exe(server.pid())) << "the server itself forked a verifier";
    EXPECT_FALSE(below.empty()) << "no verifier ran";
    EXPECT_EQ(waitForVerdict(server, r.body["id"])["state"], "verified");

    kill(direct[0], SIGKILL);
    siginfo_t info{};
    for (int i = 0; i < 800 && info.si_pid == 0; ++i) {
        waitid(P_PID, static_cast<id_t>(server.pid()), &info, WEXITED | WNOHANG | WNOWAIT);
        if (info.si_pid == 0) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_NE(info.si_pid, 0) << "the server went on without its verifiers";
    EXPECT_EQ(server.stop(), 1);
    EXPECT_NE(server.log().find("the verifiers' process ended"), std::string::npos)
        << server.log();
}

// kill -9 while runs arrive and are verified: every run acknowledged (202) is there after
// the restart, and each ends verified or rejected once; the runs the dead server held
// are taken again when their leases end.
class BoardKill : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override { skipWithoutTheStore(GetParam()); }
};

TEST_P(BoardKill, KeepsEveryAcknowledgedRunAndFinishesEachOnce) {
    ScratchFolder folder{"board-kill"};
    std::string data = (folder.path() / "data").string();
    std::vector<std::string> args =
        withStore(GetParam(), {"--wall-seconds", "1", "--lease-seconds", "2", "--verifiers", "4",
                               "--runs-per-minute", "6000"});
    auto server = std::make_unique<BoardServer>(data, HOSTILE_VERIFIER, args);
    Reply p = newPlayer(*server, "Kim");
    ASSERT_EQ(p.status, 201);
    std::string t = p.body["token"];
    std::vector<std::int64_t> acknowledged;
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        for (int i = 0; i < 400 && !stop; ++i) {
            // Some take their whole second of wall clock, so that runs are under way at the kill.
            Reply r = submit(*server, t,
                             std::string(i % 8 ? "crash " : "sleep ") + std::to_string(i) + "\n");
            if (r.status == 202) acknowledged.push_back(r.body["id"]);
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    server->kill9();
    stop = true;
    sender.join();
    ASSERT_GT(acknowledged.size(), 5u);
    server = std::make_unique<BoardServer>(data, HOSTILE_VERIFIER, args);
    for (std::int64_t id : acknowledged) {
        json run = waitForVerdict(*server, id, 120);
        ASSERT_EQ(run["state"], "rejected") << id << " " << run.dump();
        EXPECT_LE(run["attempts"].get<int>(), 2) << id;
        std::string reason = run["reason"];
        EXPECT_TRUE(reason.find("SIGSEGV") != std::string::npos ||
                    reason.find("did not finish") != std::string::npos)
            << reason;
    }
    EXPECT_EQ(server->stop(), 0);
}

// Behind nginx every request comes from the proxy: new players are counted by the address
// it names, and only a proxy the server was told to trust may name one.
TEST(BoardProxy, CountsNewPlayersByTheAddressATrustedProxyNames) {
    ScratchFolder folder{"board-proxy"};
    auto from = [](const BoardServer& s, const std::string& address, const std::string& name) {
        httplib::Headers h = {{"X-Real-IP", address}};
        auto r =
            s.client().Post("/api/v1/players", h, json{{"name", name}}.dump(), "application/json");
        return r ? r->status : 0;
    };
    // A minute's share of one new player, two at once.
    BoardServer behind((folder.path() / "behind").string(), HOSTILE_VERIFIER,
                       {"--players-per-minute", "1", "--trusted-proxy", "127.0.0.1"});
    EXPECT_EQ(from(behind, "192.0.2.1", "Ann"), 201);
    EXPECT_EQ(from(behind, "192.0.2.1", "Bea"), 201);
    EXPECT_EQ(from(behind, "192.0.2.1", "Cat"), 429);
    EXPECT_EQ(from(behind, "192.0.2.2", "Dee"), 201);
    BoardServer open((folder.path() / "open").string(), HOSTILE_VERIFIER,
                     {"--players-per-minute", "1"});
    EXPECT_EQ(from(open, "192.0.2.1", "Ann"), 201);
    EXPECT_EQ(from(open, "192.0.2.2", "Bea"), 201);
    EXPECT_EQ(from(open, "192.0.2.3", "Cat"), 429);
}

// A clip that cannot be made costs the run nothing: under the allow-list, which every
// isolation loads, a clip maker that needs to create a file is refused it, and the run stays
// verified and ranked without a clip, the reason in the log.
TEST(BoardClips, AClipThatCannotBeMadeLeavesTheRunVerifiedWithTheReasonLogged) {
    ScratchFolder folder{"board-clips"};
    for (board::Isolation isolation : isolationsHere()) {
        const std::string name = board::isolationName(isolation);
        SCOPED_TRACE(name);
        BoardServer server((folder.path() / name).string(), HOSTILE_VERIFIER,
                           {"--isolation", name});
        Reply p = newPlayer(server, "Clip " + name.substr(0, 8));
        ASSERT_EQ(p.status, 201) << p.text;
        Reply r = submit(server, p.body["token"], "clip\n");
        ASSERT_EQ(r.status, 202) << r.text;
        const std::int64_t id = r.body["id"];
        ASSERT_EQ(waitForVerdict(server, id)["state"], "verified") << server.log();
        Reply clip = waitForClip(server, id);
        EXPECT_EQ(clip.status, 404);
        EXPECT_NE(server.log().find("run " + std::to_string(id) +
                                    ": no clip: the game exited 1: clip.gif: cannot make the "
                                    "clip's file: Operation not permitted"),
                  std::string::npos)
            << server.log();
        EXPECT_EQ(waitForVerdict(server, id)["state"], "verified");
        Reply board = get(server, "/api/v1/board?mode=arcade&kind=score");
        EXPECT_EQ(board.body["entries"].size(), 1u) << board.text;
        EXPECT_TRUE(server.running());
    }
}

auto storeName = [](const auto& info) { return info.param; };
INSTANTIATE_TEST_SUITE_P(Stores, HostileBoard, testing::Values("sqlite", "postgresql"), storeName);
INSTANTIATE_TEST_SUITE_P(Stores, BoardKill, testing::Values("sqlite", "postgresql"), storeName);

}  // namespace
