// Where the board keeps its players, runs and ranked entries. The server and the
// verifiers speak to this interface only, so one store (SQLite in a folder) can give way to
// another shared by many machines (PostgreSQL: a claim is `SELECT ... FOR UPDATE SKIP
// LOCKED` with the same lease) without either of them changing.
//
// Every operation is one transaction. A store may be used from many threads at once.
// Failures of the store itself (disk full, database gone) throw StoreError.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace board {

// A run taken this many times without an outcome (its verifier died each time) is
// rejected rather than handed out for ever.
inline constexpr int maxAttempts = 3;

struct StoreError : std::runtime_error {
    explicit StoreError(const std::string& what, bool full = false)
        : std::runtime_error(what), diskFull(full) {}
    bool diskFull;  // the store's disk had no room for the write: it may take it later
};

// Seconds since 1970, UTC.
using Seconds = std::int64_t;

struct Player {
    std::int64_t id = 0;
    std::string name;
};

enum class AddPlayer { added, nameTaken };

// A run as submitted: who, what and when.
struct Submission {
    std::int64_t playerId = 0;
    std::string keys;        // the recording's bytes
    std::string keysDigest;  // their SHA-256
    Seconds at = 0;
};

struct Submitted {
    std::int64_t id = 0;
    bool duplicate = false;  // the same recording was submitted before, as run `id`
};

// A queued run handed to one verifier until `leaseUntil`; after that anyone may take it.
struct Claim {
    std::int64_t id = 0;
    std::string keys;
    int attempt = 0;  // 1 for the first verifier to take it
    std::string lease;
};

// One line of a board, as verification found it.
struct Entry {
    std::string mode;  // "arcade" | "sim"
    std::string kind;  // "score" | "trick"
    std::int64_t score = 0;
    int speed = 0;
    bool fastest = false;
    std::string trick;  // the trick's JSON object for "trick", else empty
};

// What a verifier concluded about a claimed run.
struct Outcome {
    bool verified = false;
    std::string reason;   // why not, when not verified
    std::string verdict;  // the verifier's JSON line, as it printed it (empty if none)
    std::string digest;   // the trace's SHA-256 (verified runs)
    std::string program;  // the verifying program's version and rules
    int rules = 0;
    bool master = false;
    bool scriptedByPass = false;
    std::vector<Entry> entries;
};

enum class Finish {
    done,       // stored as verified or rejected
    duplicate,  // verified, but a run of the same trace was on the board first: rejected
    lost,       // the lease had gone to another verifier; nothing stored
};

struct RunRecord {
    std::int64_t id = 0;
    std::string player;
    std::string state;  // queued | verifying | verified | rejected
    std::string reason;
    std::string verdict;
    std::string digest;
    Seconds submittedAt = 0;
    std::optional<Seconds> finishedAt;
    int attempts = 0;
    std::optional<std::int64_t> duplicateOf;
};

struct BoardQuery {
    std::string mode, kind;
    bool master = false;
    std::optional<std::string> day;  // YYYY-MM-DD: runs submitted that day (UTC)
    int limit = 100;
};

struct BoardLine {
    int rank = 0;
    std::int64_t run = 0;
    std::string player;
    Entry entry;
    bool scriptedByPass = false;
    Seconds submittedAt = 0;
    std::string digest;
    std::string program;  // the verifier's version
    int rules = 0;
};

class Store {
public:
    virtual ~Store() = default;

    // A new player under `key` (the name folded for comparison), with the token's hash.
    virtual AddPlayer addPlayer(const std::string& name, const std::string& key,
                                const std::string& tokenHash, Seconds at) = 0;
    virtual std::optional<Player> playerByToken(const std::string& tokenHash) = 0;

    // Durable before it returns: a run once acknowledged is never lost.
    virtual Submitted submit(const Submission& run) = 0;
    virtual std::int64_t queued() = 0;

    // The oldest queued run, or one whose lease ran out, now leased to `worker`.
    virtual std::optional<Claim> claim(const std::string& worker, Seconds now,
                                       Seconds leaseSeconds) = 0;
    // Stores the outcome if the lease is still this claim's; at most one verified run a digest.
    virtual Finish finish(const Claim& claim, const Outcome& outcome, Seconds now) = 0;

    virtual std::optional<RunRecord> run(std::int64_t id) = 0;
    virtual std::optional<std::string> keys(std::int64_t id) = 0;
    virtual std::vector<BoardLine> board(const BoardQuery& query) = 0;

    // A verified run's clip (a GIF), kept once: a second one for the same run is ignored.
    virtual void putClip(std::int64_t id, const std::string& gif) = 0;
    virtual std::optional<std::string> clip(std::int64_t id) = 0;

    // For a store that keeps its boards in memory: how many of its finishes changed a best,
    // and word that another process's verdict on the same board did.
    virtual std::uint64_t bestsChanges() const { return 0; }
    virtual void bestsChangedElsewhere() {}
};

}  // namespace board
