// The board's shared store: one PostgreSQL database that any number of `serve` and `work`
// processes on any machines use at once. A verifier claims a run with
// `SELECT ... FOR UPDATE SKIP LOCKED`, so two never take the same one, and under a lease, so
// a run whose verifier died is taken again when the lease runs out.
#pragma once

#include <memory>
#include <string>

#include "board/store.h"

namespace board {

class PgStore : public Store {
public:
    // Connects to `uri` (postgresql://...) and makes the schema if it is not there. At most
    // `connections` connections at once; a caller beyond them waits for one. Throws
    // StoreError naming the database (never its password) and the cause.
    explicit PgStore(const std::string& uri, int connections = 8);
    ~PgStore() override;

    AddPlayer addPlayer(const std::string& name, const std::string& key,
                        const std::string& tokenHash, Seconds at) override;
    std::optional<Player> playerByToken(const std::string& tokenHash) override;
    Submitted submit(const Submission& run) override;
    std::int64_t queued() override;
    std::optional<Claim> claim(const std::string& worker, Seconds now,
                               Seconds leaseSeconds) override;
    Finish finish(const Claim& claim, const Outcome& outcome, Seconds now) override;
    std::optional<RunRecord> run(std::int64_t id) override;
    std::optional<std::string> keys(std::int64_t id) override;
    void putClip(std::int64_t id, const std::string& gif) override;
    std::optional<std::string> clip(std::int64_t id) override;
    std::vector<BoardLine> board(const BoardQuery& query) override;

    struct Pool;

private:
    std::unique_ptr<Pool> pool_;
};

// `uri` as it may be shown: without the password, if it holds one.
std::string withoutPassword(const std::string& uri);

}  // namespace board
