/*
 * Keeps players, runs, entries, bests and clips in one SQLite file, with one connection for
 * writing and a pool of read-only ones for lookups. Writes hold mutex_ and, where several
 * statements belong together, a Transaction; lookups borrow a Reader and do not wait for mutex_. A
 * run goes in through submit, is leased by claim and is closed by finish, which accepts only the
 * lease claim gave last and writes the verdict, entries and bests in one commit. A changed best
 * raises bestsVersion_, which makes board read afresh instead of using the lines it kept.
 */
#include "board/sqlite_store.h"

#include <sqlite3.h>

#include <chrono>

#include "board/clock.h"
#include "board/schema.h"

namespace board {

namespace {

// One prepared statement; every value goes in through a parameter, never into the text.
class Statement {
public:
    // file is held by reference and must outlive the statement. When preparing fails, st_ stays
    // null and the destructor does not run, so there is nothing to finalize.
    Statement(sqlite3* db, const std::string& file, const char* sql) : db_(db), file_(file) {
        if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK) fail("preparing");
    }
    ~Statement() { sqlite3_finalize(st_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters count from 1, result columns from 0. SQLITE_TRANSIENT makes SQLite copy the bytes
    // at once, so a temporary such as the result of dayOf may be gone before step. An empty string
    // is bound as an empty value, not as NULL.
    Statement& bind(int i, const std::string& text) {
        check(sqlite3_bind_text(st_, i, text.data(), static_cast<int>(text.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    Statement& blob(int i, const std::string& bytes) {
        check(sqlite3_bind_blob(st_, i, bytes.data(), static_cast<int>(bytes.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    Statement& bind(int i, std::int64_t v) {
        check(sqlite3_bind_int64(st_, i, v));
        return *this;
    }
    Statement& null(int i) {
        check(sqlite3_bind_null(st_, i));
        return *this;
    }
    // True while there is a row; false when done.
    bool step() {
        int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        // A type of its own lets addPlayer tell a taken name from a store that failed.
        if (rc == SQLITE_CONSTRAINT) throw Constraint{};
        fail("running");
    }
    void run() {
        while (step()) {
        }
    }
    // A NULL column reads as 0 here and as an empty string in text, so where NULL has a meaning
    // the caller asks isNull first.
    std::int64_t integer(int col) { return sqlite3_column_int64(st_, col); }
    bool isNull(int col) { return sqlite3_column_type(st_, col) == SQLITE_NULL; }
    std::string text(int col) {
        // Reading the column as a blob with its byte count returns recordings and GIFs whole, zero
        // bytes included. SQLite gives a null pointer for a zero-length blob as well as for NULL;
        // both become an empty string.
        const void* p = sqlite3_column_blob(st_, col);
        int n = sqlite3_column_bytes(st_, col);
        return p ? std::string(static_cast<const char*>(p), static_cast<std::size_t>(n))
                 : std::string();
    }

    struct Constraint {};

private:
    void check(int rc) {
        if (rc != SQLITE_OK) fail("binding");
    }
    [[noreturn]] void fail(const char* what) {
        throw StoreError(file_ + ": " + what + ": " + sqlite3_errmsg(db_),
                         sqlite3_errcode(db_) == SQLITE_FULL);
    }
    sqlite3* db_;
    const std::string& file_;
    sqlite3_stmt* st_ = nullptr;
};

// Runs text that takes no parameters and may hold several statements, as the schema does.
void exec(sqlite3* db, const std::string& file, const char* sql) {
    char* error = nullptr;
    // An extended result code carries its detail above the low eight bits, so the mask leaves the
    // primary code: 778 becomes 10.
    if (int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error); rc != SQLITE_OK) {
        std::string why = error ? error : sqlite3_errmsg(db);
        sqlite3_free(error);
        throw StoreError(file + ": " + why, (rc & 0xff) == SQLITE_FULL);
    }
}

// BEGIN IMMEDIATE takes the write lock at once, so two writers never deadlock on an
// upgrade; ROLLBACK unless committed.
class Transaction {
public:
    Transaction(sqlite3* db, const std::string& file) : db_(db), file_(file) {
        exec(db, file, "BEGIN IMMEDIATE");
    }
    ~Transaction() {
        // Calls sqlite3_exec directly because exec throws and a destructor must not. A COMMIT that
        // failed leaves done_ false, so it is rolled back here too.
        if (!done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void commit() {
        exec(db_, file_, "COMMIT");
        done_ = true;
    }

private:
    sqlite3* db_;
    const std::string& file_;
    bool done_ = false;
};

}  // namespace

// One of the read-only connections, an idle one or a new one while there are fewer than
// maxReaders, else the first given back; given back at the end.
class SqliteStore::Reader {
public:
    // readers_ counts the open connections, idle and in use together, so it does not fall when one
    // is given back. A method must not hold one Reader while it takes another: with every
    // connection out, such callers would wait for each other.
    explicit Reader(SqliteStore& store) : store_(store) {
        std::unique_lock lock(store.readMutex_);
        store.readerFreed_.wait(
            lock, [&] { return !store.idleReaders_.empty() || store.readers_ < maxReaders; });
        if (!store.idleReaders_.empty()) {
            db_ = store.idleReaders_.back();
            store.idleReaders_.pop_back();
            return;
        }
        // The place is counted before the lock is let go, so other threads cannot pass maxReaders
        // while this one opens its file without holding them up.
        ++store.readers_;
        lock.unlock();
        try {
            db_ = store.openReader();
        } catch (...) {
            // The destructor does not run for a constructor that throws, so the place is given
            // back here and a waiting thread is woken to try for it.
            lock.lock();
            --store.readers_;
            store.readerFreed_.notify_one();
            throw;
        }
    }
    ~Reader() {
        std::lock_guard lock(store_.readMutex_);
        store_.idleReaders_.push_back(db_);
        store_.readerFreed_.notify_one();
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    sqlite3* db() const { return db_; }

private:
    SqliteStore& store_;
    sqlite3* db_ = nullptr;
};

// In WAL mode a reader reads the last commit while a write (and its fsync) is under way,
// so the board's pages never queue behind a flood of submissions.
sqlite3* SqliteStore::openReader() {
    sqlite3* reader = nullptr;
    int rc = sqlite3_open_v2(file_.c_str(), &reader, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        std::string why = reader ? sqlite3_errmsg(reader) : sqlite3_errstr(rc);
        sqlite3_close(reader);
        throw StoreError(file_ + ": " + why);
    }
    // A lock held elsewhere is waited for up to 5000 milliseconds before the call fails as busy.
    sqlite3_busy_timeout(reader, 5000);
    return reader;
}

SqliteStore::SqliteStore(const std::string& file) : file_(file) {
    // SQLite counts its memory under one lock for the whole process, which every statement
    // of every connection takes at each allocation; nothing here reads the counts. Set
    // before SQLite's first use (later it is refused, and the counting stays).
    static const int uncounted = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)uncounted;
    int rc = sqlite3_open_v2(file.c_str(), &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still leaves a handle, which holds the message and has to be
        // closed; without one, the text comes from the code alone.
        std::string why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close(db_);
        db_ = nullptr;
        throw StoreError(file + ": " + why);
    }
    try {
        sqlite3_busy_timeout(db_, 5000);
        exec(db_, file_, "PRAGMA journal_mode=WAL");
        // Every commit reaches the disk before it returns: a 202 means the run is kept.
        exec(db_, file_, "PRAGMA synchronous=FULL");
        exec(db_, file_, "PRAGMA foreign_keys=ON");
        {
            // Two processes opening one folder at once make the schema one after the other.
            Transaction tx(db_, file_);
            exec(db_, file_, schemaSql(Dialect::sqlite).c_str());
            exec(db_, file_, fillBestsSql);
            tx.commit();
        }
        // The first reader at once, so that a file it cannot read fails here.
        idleReaders_.push_back(openReader());
        readers_ = 1;
    } catch (...) {
        // The destructor does not run when the constructor throws, so the connection is closed
        // here.
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

SqliteStore::~SqliteStore() {
    // Only idle readers are in this list, so every Reader must be gone before the store is. The
    // writing connection closes last, since a read-only one could not fold the WAL back into the
    // file.
    for (sqlite3* reader : idleReaders_) sqlite3_close(reader);
    sqlite3_close(db_);
}

AddPlayer SqliteStore::addPlayer(const std::string& name, const std::string& key,
                                 const std::string& tokenHash, Seconds at) {
    // The lock matters even for a single statement: on the shared connection, this insert could
    // otherwise fall inside another thread's open transaction and be rolled back with it.
    std::lock_guard lock(mutex_);
    Statement st(db_, file_,
                 "INSERT INTO players(name, name_key, token_hash, created_at) VALUES(?,?,?,?)");
    st.bind(1, name).bind(2, key).bind(3, tokenHash).bind(4, at);
    try {
        st.run();
    } catch (Statement::Constraint&) {
        // The token is 256 random bits: only the name can clash.
        return AddPlayer::nameTaken;
    }
    return AddPlayer::added;
}

std::optional<Player> SqliteStore::playerByToken(const std::string& tokenHash) {
    Reader reader(*this);
    // The statement is declared after the reader, here and in the other lookups, so it is
    // finalized before its connection goes back to the pool.
    Statement st(reader.db(), file_, "SELECT id, name FROM players WHERE token_hash = ?");
    st.bind(1, tokenHash);
    if (!st.step()) return std::nullopt;
    return Player{st.integer(0), st.text(1)};
}

Submitted SqliteStore::submit(const Submission& run) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_, file_);
    {
        // The match is on the recording alone, whoever sent it and whatever became of it: a
        // rejected recording sent again gets the old run's id and is not queued anew. The write
        // lock taken by the Transaction keeps another process from inserting the same digest
        // between this look and the insert.
        Statement seen(db_, file_, "SELECT id FROM runs WHERE keys_digest = ?");
        seen.bind(1, run.keysDigest);
        if (seen.step()) return Submitted{seen.integer(0), true};
    }
    Statement st(db_, file_,
                 "INSERT INTO runs(player_id, keys, keys_digest, state, submitted_at, day) "
                 "VALUES(?,?,?,'queued',?,?)");
    st.bind(1, run.playerId).blob(2, run.keys).bind(3, run.keysDigest).bind(4, run.at);
    st.bind(5, dayOf(run.at));
    st.run();
    // The row id is the connection's latest insert, so it is this run's only because mutex_ is
    // still held.
    std::int64_t id = sqlite3_last_insert_rowid(db_);
    tx.commit();
    return Submitted{id, false};
}

std::int64_t SqliteStore::queued() {
    Reader reader(*this);
    Statement st(reader.db(), file_, "SELECT count(*) FROM runs WHERE state IN ('queued','verifying')");
    // count(*) gives one row even for an empty table, so the result of step needs no check.
    st.step();
    return st.integer(0);
}

std::optional<Claim> SqliteStore::claim(const std::string& worker, Seconds now,
                                        Seconds leaseSeconds) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_, file_);
    {
        // This goes first, so that the expired runs left for the next statement still have
        // attempts to spend. ?1 is one parameter used twice and bound once.
        Statement given(db_, file_,
                        "UPDATE runs SET state='rejected', finished_at=?1, lease=NULL, "
                        "reason='verification never finished (' || attempts || ' attempts)' "
                        "WHERE state='verifying' AND lease_until < ?1 AND attempts >= ?2");
        given.bind(1, now).bind(2, std::int64_t{maxAttempts});
        given.run();
    }
    Claim c;
    {
        // Waiting runs and expired ones share one line, lowest id first. A lease until 100 is
        // still good at 100 and expires at 101.
        Statement next(db_, file_,
                       "SELECT id, keys, attempts FROM runs WHERE state='queued' "
                       "OR (state='verifying' AND lease_until < ?) ORDER BY id LIMIT 1");
        next.bind(1, now);
        if (!next.step()) {
            // Committed even with nothing to claim, or the rejections made above would be rolled
            // back.
            tx.commit();
            return std::nullopt;
        }
        c.id = next.integer(0);
        c.keys = next.text(1);
        c.attempt = static_cast<int>(next.integer(2)) + 1;
    }
    // The attempt number makes each lease of a run different: worker w taking run 7 for the second
    // time gets w/7/2, and a finish that still carries w/7/1 no longer matches.
    c.lease = worker + "/" + std::to_string(c.id) + "/" + std::to_string(c.attempt);
    Statement take(db_, file_,
                   "UPDATE runs SET state='verifying', lease=?, lease_until=?, attempts=? "
                   "WHERE id=?");
    take.bind(1, c.lease).bind(2, now + leaseSeconds).bind(3, std::int64_t{c.attempt});
    take.bind(4, c.id).run();
    tx.commit();
    return c;
}

Finish SqliteStore::finish(const Claim& claim, const Outcome& outcome, Seconds now) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_, file_);
    std::string day;
    std::int64_t player = 0;
    Seconds submittedAt = 0;
    {
        // No row means that the lease was replaced or the run is already closed. The return then
        // rolls back with nothing written, so a late verifier cannot overwrite a newer result.
        Statement mine(db_, file_,
                       "SELECT day, player_id, submitted_at FROM runs WHERE id=? AND "
                       "state='verifying' AND lease=?");
        mine.bind(1, claim.id).bind(2, claim.lease);
        if (!mine.step()) return Finish::lost;
        day = mine.text(0);
        player = mine.integer(1);
        submittedAt = mine.integer(2);
    }
    std::optional<std::int64_t> first;
    if (outcome.verified) {
        // Looked up under the write lock, so two verifiers finishing runs with one digest cannot
        // both pass. The later one is stored as rejected with duplicate_of set; it may keep the
        // digest because the unique index covers verified runs only.
        Statement same(db_, file_, "SELECT id FROM runs WHERE state='verified' AND digest=?");
        same.bind(1, outcome.digest);
        if (same.step()) first = same.integer(0);
    }
    bool verified = outcome.verified && !first;
    std::string reason = outcome.reason;
    if (first) reason = "the same run as run " + std::to_string(*first) + " (its trace digest)";
    Statement st(db_, file_,
                 "UPDATE runs SET state=?, reason=?, verdict=?, digest=?, program=?, rules=?, "
                 "master=?, scripted_by_pass=?, duplicate_of=?, finished_at=?, lease=NULL "
                 "WHERE id=?");
    st.bind(1, std::string(verified ? "verified" : "rejected")).bind(2, reason);
    st.bind(3, outcome.verdict);
    if (outcome.digest.empty())
        st.null(4);
    else
        st.bind(4, outcome.digest);
    st.bind(5, outcome.program).bind(6, std::int64_t{outcome.rules});
    st.bind(7, std::int64_t{outcome.master}).bind(8, std::int64_t{outcome.scriptedByPass});
    if (first)
        st.bind(9, *first);
    else
        st.null(9);
    st.bind(10, now).bind(11, claim.id);
    st.run();
    bool bestsChanged = false;
    if (verified) {
        // Each entry is offered to two boards, all days ('') and the run's own day, so two entries
        // make up to four changed rows in bests.
        for (const Entry& e : boardOrder(outcome.entries)) {
            Statement add(db_, file_,
                          "INSERT INTO entries(run_id, player_id, mode, kind, master, day, "
                          "score, speed, fastest, trick) VALUES(?,?,?,?,?,?,?,?,?,?)");
            add.bind(1, claim.id).bind(2, player).bind(3, e.mode).bind(4, e.kind);
            add.bind(5, std::int64_t{outcome.master}).bind(6, day).bind(7, e.score);
            add.bind(8, std::int64_t{e.speed}).bind(9, std::int64_t{e.fastest}).bind(10, e.trick);
            add.run();
            for (const std::string& board : {std::string(), day}) {
                // To SQLite $1 to $15 are names, numbered by where each first appears in the text.
                // These positions fit only while the names first appear there in ascending order.
                Statement best(db_, file_, keepBestSql);
                best.bind(1, e.mode).bind(2, e.kind).bind(3, std::int64_t{outcome.master});
                best.bind(4, board).bind(5, player).bind(6, claim.id).bind(7, e.score);
                best.bind(8, std::int64_t{e.speed}).bind(9, std::int64_t{e.fastest});
                best.bind(10, e.trick).bind(11, std::int64_t{outcome.scriptedByPass});
                best.bind(12, submittedAt).bind(13, outcome.digest).bind(14, outcome.program);
                best.bind(15, std::int64_t{outcome.rules});
                best.run();
                // The count is 0 when the upsert's WHERE keeps the old best, so a run that beats
                // nothing leaves the kept boards valid.
                bestsChanged = bestsChanged || sqlite3_changes(db_) > 0;
            }
        }
    }
    tx.commit();
    // Raised after the commit: raised before it, board could read the old lines and keep them
    // under the new version.
    if (bestsChanged) ++bestsVersion_;
    return first ? Finish::duplicate : Finish::done;
}

std::optional<RunRecord> SqliteStore::run(std::int64_t id) {
    Reader reader(*this);
    Statement st(reader.db(), file_,
                 "SELECT r.id, p.name, r.state, r.reason, r.verdict, r.digest, r.submitted_at, "
                 "r.finished_at, r.attempts, r.duplicate_of FROM runs r JOIN players p ON "
                 "p.id = r.player_id WHERE r.id = ?");
    st.bind(1, id);
    if (!st.step()) return std::nullopt;
    RunRecord r;
    r.id = st.integer(0);
    r.player = st.text(1);
    r.state = st.text(2);
    r.reason = st.text(3);
    r.verdict = st.text(4);
    r.digest = st.text(5);
    r.submittedAt = st.integer(6);
    // An unfinished run has NULL here; without the check it would show a finish time of 0. The
    // same goes for duplicate_of and run 0.
    if (!st.isNull(7)) r.finishedAt = st.integer(7);
    r.attempts = static_cast<int>(st.integer(8));
    if (!st.isNull(9)) r.duplicateOf = st.integer(9);
    return r;
}

std::optional<std::string> SqliteStore::keys(std::int64_t id) {
    Reader reader(*this);
    Statement st(reader.db(), file_, "SELECT keys FROM runs WHERE id = ?");
    st.bind(1, id);
    if (!st.step()) return std::nullopt;
    return st.text(0);
}

void SqliteStore::putClip(std::int64_t id, const std::string& gif) {
    std::lock_guard lock(mutex_);
    // The first clip of a run stays; a second one is dropped without an error.
    Statement st(db_, file_, "INSERT INTO clips(run_id, gif) VALUES(?,?) ON CONFLICT DO NOTHING");
    st.bind(1, id).blob(2, gif);
    st.run();
}

std::optional<std::string> SqliteStore::clip(std::int64_t id) {
    Reader reader(*this);
    Statement st(reader.db(), file_, "SELECT gif FROM clips WHERE run_id = ?");
    st.bind(1, id);
    if (!st.step()) return std::nullopt;
    return st.text(0);
}

std::vector<BoardLine> SqliteStore::board(const BoardQuery& q) {
    auto key = std::make_tuple(q.mode, q.kind, q.master, q.day, q.limit);
    // Taken before the read. If finish commits in between, the lines are kept under the old
    // version and the next call reads again, which costs one query but shows nothing stale.
    std::uint64_t version = bestsVersion_;
    auto now = std::chrono::steady_clock::now();
    {
        // The lock covers only the map, not the query, so a slow read holds up no other board. Two
        // callers may then read the same board at once, and the later one's lines are kept.
        std::lock_guard lock(boardsMutex_);
        auto at = boards_.find(key);
        if (at != boards_.end() && at->second.version == version &&
            now - at->second.read < boardKept)
            return at->second.lines;
    }
    std::vector<BoardLine> lines = readBoard(q);
    std::lock_guard lock(boardsMutex_);
    // Any valid day may be asked for: the boards kept are few.
    if (boards_.size() >= 64) boards_.clear();
    boards_[key] = KeptBoard{version, now, lines};
    return lines;
}

std::vector<BoardLine> SqliteStore::readBoard(const BoardQuery& q) {
    Reader reader(*this);
    Statement st(reader.db(), file_, boardSql);
    st.bind(1, q.mode).bind(2, q.kind).bind(3, std::int64_t{q.master});
    // Without a day the parameter is NULL, which the query turns into '', the board of all days.
    if (q.day)
        st.bind(4, *q.day);
    else
        st.null(4);
    st.bind(5, std::int64_t{q.limit});
    std::vector<BoardLine> lines;
    while (st.step()) {
        BoardLine l;
        // Rank is the place in the list, so equal scores do not share one: runs 3 and 8 tied at
        // the top get ranks 1 and 2, the lower run id first.
        l.rank = static_cast<int>(lines.size()) + 1;
        l.run = st.integer(0);
        l.player = st.text(1);
        l.entry.mode = q.mode;
        l.entry.kind = q.kind;
        l.entry.score = st.integer(2);
        l.entry.speed = static_cast<int>(st.integer(3));
        l.entry.fastest = st.integer(4) != 0;
        l.entry.trick = st.text(5);
        l.scriptedByPass = st.integer(6) != 0;
        l.submittedAt = st.integer(7);
        l.digest = st.text(8);
        l.program = st.text(9);
        l.rules = static_cast<int>(st.integer(10));
        lines.push_back(std::move(l));
    }
    return lines;
}

}  // namespace board
