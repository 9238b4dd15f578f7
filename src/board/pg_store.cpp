#include "board/pg_store.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <pqxx/pqxx>
#include <vector>

#include "board/clock.h"
#include "board/schema.h"

namespace board {

namespace {

using Connection = std::unique_ptr<pqxx::connection>;

// A transaction that lost a race (the same trace verified by another process a moment
// before, or a deadlock the server broke) is run again from the start, this many times.
constexpr int tries = 3;

std::string text(const pqxx::field& f) {
    return f.is_null() ? std::string() : f.as<std::string>();
}

}  // namespace

std::string withoutPassword(const std::string& uri) {
    std::size_t scheme = uri.find("://");
    if (scheme == std::string::npos) return uri;
    std::size_t start = scheme + 3;
    std::size_t query = uri.find('?', start);
    std::string head = uri.substr(0, query);
    // scheme://user:password@host/db : drop ":password".
    std::size_t end = std::min(head.find('/', start), head.size());
    std::size_t at = head.rfind('@', end);
    if (at != std::string::npos && at >= start) {
        std::size_t colon = head.find(':', start);
        if (colon < at) head.erase(colon, at - colon);
    }
    if (query == std::string::npos) return head;
    // ?a=1&password=...&b=2 : drop the parameter.
    std::string kept;
    std::size_t from = query + 1;
    while (from <= uri.size()) {
        std::size_t amp = std::min(uri.find('&', from), uri.size());
        std::string param = uri.substr(from, amp - from);
        if (param.rfind("password=", 0) != 0) kept += (kept.empty() ? "" : "&") + param;
        from = amp + 1;
    }
    return kept.empty() ? head : head + "?" + kept;
}

// Connections made on demand up to a bound, reused, and dropped when they break (the
// server restarted, say): the next caller makes a new one.
struct PgStore::Pool {
    std::string uri, where;
    std::size_t limit;
    std::mutex mutex;
    std::condition_variable freed;
    std::vector<Connection> idle;
    std::size_t out = 0;

    Connection take() {
        std::unique_lock lock(mutex);
        freed.wait(lock, [this] { return !idle.empty() || out < limit; });
        ++out;
        if (!idle.empty()) {
            Connection c = std::move(idle.back());
            idle.pop_back();
            return c;
        }
        lock.unlock();
        try {
            return std::make_unique<pqxx::connection>(uri);
        } catch (const std::exception& e) {
            give(nullptr);
            throw StoreError(where + ": " + e.what());
        }
    }
    // Back to the pool, or (null) its place freed.
    void give(Connection c) {
        std::lock_guard lock(mutex);
        --out;
        if (c) idle.push_back(std::move(c));
        freed.notify_one();
    }
    // One connection broke: the others most likely share its fate.
    void broken() {
        std::lock_guard lock(mutex);
        --out;
        idle.clear();
        freed.notify_all();
    }

    // `body(work)` in one transaction, committed; StoreError on failure.
    template <class Body>
    auto transact(Body&& body) {
        for (int attempt = 1;; ++attempt) {
            Connection c = take();
            try {
                pqxx::work w(*c);
                auto result = body(w);
                w.commit();
                give(std::move(c));
                return result;
            } catch (const pqxx::broken_connection& e) {
                broken();
                throw StoreError(where + ": " + e.what());
            } catch (const pqxx::in_doubt_error& e) {
                broken();
                throw StoreError(where + ": " + e.what());
            } catch (const pqxx::unique_violation& e) {
                give(std::move(c));
                if (attempt == tries) throw StoreError(where + ": " + e.what());
            } catch (const pqxx::transaction_rollback& e) {
                give(std::move(c));
                if (attempt == tries) throw StoreError(where + ": " + e.what());
            } catch (const pqxx::failure& e) {
                // A statement failed: the connection is fine for the next one.
                give(c && c->is_open() ? std::move(c) : nullptr);
                throw StoreError(where + ": " + e.what(),
                                 dynamic_cast<const pqxx::disk_full*>(&e) != nullptr);
            } catch (...) {
                give(nullptr);
                throw;
            }
        }
    }
};

PgStore::PgStore(const std::string& uri, int connections) : pool_(std::make_unique<Pool>()) {
    pool_->uri = uri;
    pool_->where = withoutPassword(uri);
    pool_->limit = static_cast<std::size_t>(connections > 0 ? connections : 1);
    pool_->transact([](pqxx::work& w) {
        // Two processes starting at once make the schema one after the other.
        w.exec("SELECT pg_advisory_xact_lock(7315003)");
        w.exec(schemaSql(Dialect::postgresql));
        w.exec(fillBestsSql);
        return 0;
    });
}

PgStore::~PgStore() = default;

AddPlayer PgStore::addPlayer(const std::string& name, const std::string& key,
                             const std::string& tokenHash, Seconds at) {
    return pool_->transact([&](pqxx::work& w) {
        // The token is 256 random bits: only the name can clash.
        auto r = w.exec_params(
            "INSERT INTO players(name, name_key, token_hash, created_at) VALUES($1,$2,$3,$4) "
            "ON CONFLICT DO NOTHING RETURNING id",
            name, key, tokenHash, at);
        return r.empty() ? AddPlayer::nameTaken : AddPlayer::added;
    });
}

std::optional<Player> PgStore::playerByToken(const std::string& tokenHash) {
    return pool_->transact([&](pqxx::work& w) -> std::optional<Player> {
        auto r = w.exec_params("SELECT id, name FROM players WHERE token_hash = $1", tokenHash);
        if (r.empty()) return std::nullopt;
        return Player{r[0][0].as<std::int64_t>(), text(r[0][1])};
    });
}

Submitted PgStore::submit(const Submission& run) {
    return pool_->transact([&](pqxx::work& w) {
        auto r = w.exec_params(
            "INSERT INTO runs(player_id, keys, keys_digest, state, submitted_at, day) "
            "VALUES($1,$2,$3,'queued',$4,$5) ON CONFLICT (keys_digest) DO NOTHING RETURNING id",
            run.playerId, pqxx::binarystring(run.keys), run.keysDigest, run.at, dayOf(run.at));
        if (!r.empty()) return Submitted{r[0][0].as<std::int64_t>(), false};
        auto seen = w.exec_params1("SELECT id FROM runs WHERE keys_digest = $1", run.keysDigest);
        return Submitted{seen[0].as<std::int64_t>(), true};
    });
}

std::int64_t PgStore::queued() {
    return pool_->transact([](pqxx::work& w) {
        return w.exec1("SELECT count(*) FROM runs WHERE state IN ('queued','verifying')")[0]
            .as<std::int64_t>();
    });
}

std::optional<Claim> PgStore::claim(const std::string& worker, Seconds now, Seconds leaseSeconds) {
    return pool_->transact([&](pqxx::work& w) -> std::optional<Claim> {
        // Runs whose every verifier died are given up; rows another claim holds are left to it.
        w.exec_params(
            "UPDATE runs SET state='rejected', finished_at=$1, lease=NULL, "
            "reason='verification never finished (' || attempts || ' attempts)' "
            "WHERE id IN (SELECT id FROM runs WHERE state='verifying' AND lease_until < $1 "
            "AND attempts >= $2 FOR UPDATE SKIP LOCKED)",
            now, maxAttempts);
        auto next = w.exec_params(
            "SELECT id, keys, attempts FROM runs WHERE state='queued' "
            "OR (state='verifying' AND lease_until < $1 AND attempts < $2) "
            "ORDER BY id LIMIT 1 FOR UPDATE SKIP LOCKED",
            now, maxAttempts);
        if (next.empty()) return std::nullopt;
        Claim c;
        c.id = next[0][0].as<std::int64_t>();
        c.keys = pqxx::binarystring(next[0][1]).str();
        c.attempt = next[0][2].as<int>() + 1;
        c.lease = worker + "/" + std::to_string(c.id) + "/" + std::to_string(c.attempt);
        w.exec_params(
            "UPDATE runs SET state='verifying', lease=$1, lease_until=$2, attempts=$3 "
            "WHERE id=$4",
            c.lease, now + leaseSeconds, c.attempt, c.id);
        return c;
    });
}

Finish PgStore::finish(const Claim& claim, const Outcome& outcome, Seconds now) {
    // Two copies of one trace finishing at once: the second waits on the first's row in the
    // unique index, fails, and runs again here, when it sees the first on the board.
    return pool_->transact([&](pqxx::work& w) {
        auto mine = w.exec_params(
            "SELECT day, player_id, submitted_at FROM runs WHERE id=$1 AND state='verifying' AND "
            "lease=$2 FOR UPDATE",
            claim.id, claim.lease);
        if (mine.empty()) return Finish::lost;
        std::string day = text(mine[0][0]);
        auto player = mine[0][1].as<std::int64_t>();
        auto submittedAt = mine[0][2].as<std::int64_t>();
        std::optional<std::int64_t> first;
        if (outcome.verified) {
            auto same = w.exec_params("SELECT id FROM runs WHERE state='verified' AND digest=$1",
                                      outcome.digest);
            if (!same.empty()) first = same[0][0].as<std::int64_t>();
        }
        bool verified = outcome.verified && !first;
        std::string reason = outcome.reason;
        if (first) reason = "the same run as run " + std::to_string(*first) + " (its trace digest)";
        const char* digest = outcome.digest.empty() ? nullptr : outcome.digest.c_str();
        const std::int64_t* duplicateOf = first ? &*first : nullptr;
        w.exec_params(
            "UPDATE runs SET state=$1, reason=$2, verdict=$3, digest=$4, program=$5, rules=$6, "
            "master=$7, scripted_by_pass=$8, duplicate_of=$9, finished_at=$10, lease=NULL "
            "WHERE id=$11",
            verified ? "verified" : "rejected", reason, outcome.verdict, digest, outcome.program,
            outcome.rules, int{outcome.master}, int{outcome.scriptedByPass}, duplicateOf, now,
            claim.id);
        if (verified) {
            // Bests in the boards' order: two runs of one player finishing at once wait for
            // each other's rows in one order, never in a circle.
            for (const Entry& e : boardOrder(outcome.entries)) {
                w.exec_params(
                    "INSERT INTO entries(run_id, player_id, mode, kind, master, day, score, "
                    "speed, fastest, trick) VALUES($1,$2,$3,$4,$5,$6,$7,$8,$9,$10)",
                    claim.id, player, e.mode, e.kind, int{outcome.master}, day, e.score, e.speed,
                    int{e.fastest}, e.trick);
                for (const std::string& board : {std::string(), day})
                    w.exec_params(keepBestSql, e.mode, e.kind, int{outcome.master}, board, player,
                                  claim.id, e.score, e.speed, int{e.fastest}, e.trick,
                                  int{outcome.scriptedByPass}, submittedAt, outcome.digest,
                                  outcome.program, outcome.rules);
            }
        }
        return first ? Finish::duplicate : Finish::done;
    });
}

std::optional<RunRecord> PgStore::run(std::int64_t id) {
    return pool_->transact([&](pqxx::work& w) -> std::optional<RunRecord> {
        auto rows = w.exec_params(
            "SELECT r.id, p.name, r.state, r.reason, r.verdict, r.digest, r.submitted_at, "
            "r.finished_at, r.attempts, r.duplicate_of FROM runs r JOIN players p ON "
            "p.id = r.player_id WHERE r.id = $1",
            id);
        if (rows.empty()) return std::nullopt;
        const auto& row = rows[0];
        RunRecord r;
        r.id = row[0].as<std::int64_t>();
        r.player = text(row[1]);
        r.state = text(row[2]);
        r.reason = text(row[3]);
        r.verdict = text(row[4]);
        r.digest = text(row[5]);
        r.submittedAt = row[6].as<std::int64_t>();
        if (!row[7].is_null()) r.finishedAt = row[7].as<std::int64_t>();
        r.attempts = row[8].as<int>();
        if (!row[9].is_null()) r.duplicateOf = row[9].as<std::int64_t>();
        return r;
    });
}

std::optional<std::string> PgStore::keys(std::int64_t id) {
    return pool_->transact([&](pqxx::work& w) -> std::optional<std::string> {
        auto r = w.exec_params("SELECT keys FROM runs WHERE id = $1", id);
        if (r.empty()) return std::nullopt;
        return pqxx::binarystring(r[0][0]).str();
    });
}

void PgStore::putClip(std::int64_t id, const std::string& gif) {
    pool_->transact([&](pqxx::work& w) {
        w.exec_params("INSERT INTO clips(run_id, gif) VALUES($1,$2) ON CONFLICT DO NOTHING", id,
                      pqxx::binarystring(gif));
        return 0;
    });
}

std::optional<std::string> PgStore::clip(std::int64_t id) {
    return pool_->transact([&](pqxx::work& w) -> std::optional<std::string> {
        auto r = w.exec_params("SELECT gif FROM clips WHERE run_id = $1", id);
        if (r.empty()) return std::nullopt;
        return pqxx::binarystring(r[0][0]).str();
    });
}

std::vector<BoardLine> PgStore::board(const BoardQuery& q) {
    return pool_->transact([&](pqxx::work& w) {
        const char* day = q.day ? q.day->c_str() : nullptr;
        auto rows = w.exec_params(boardSql, q.mode, q.kind, int{q.master}, day, q.limit);
        std::vector<BoardLine> lines;
        for (const auto& row : rows) {
            BoardLine l;
            l.rank = static_cast<int>(lines.size()) + 1;
            l.run = row[0].as<std::int64_t>();
            l.player = text(row[1]);
            l.entry.mode = q.mode;
            l.entry.kind = q.kind;
            l.entry.score = row[2].as<std::int64_t>();
            l.entry.speed = row[3].as<int>();
            l.entry.fastest = row[4].as<int>() != 0;
            l.entry.trick = text(row[5]);
            l.scriptedByPass = row[6].as<int>() != 0;
            l.submittedAt = row[7].as<std::int64_t>();
            l.digest = text(row[8]);
            l.program = text(row[9]);
            l.rules = row[10].as<int>();
            lines.push_back(std::move(l));
        }
        return lines;
    });
}

}  // namespace board
