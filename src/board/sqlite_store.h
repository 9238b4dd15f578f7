// The board's embedded store: one SQLite file in the data folder, in WAL mode with
// synchronous=FULL, so that a run acknowledged is on disk whatever happens next.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "board/store.h"

struct sqlite3;

namespace board {

class SqliteStore : public Store {
public:
    // Opens (or makes) `file` and its schema. Throws StoreError naming the file and the cause.
    explicit SqliteStore(const std::string& file);
    ~SqliteStore() override;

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

private:
    std::string file_;
    sqlite3* db_ = nullptr;
    std::mutex mutex_;  // one connection, one transaction at a time
    sqlite3* reader_ = nullptr;  // the board and recordings, read beside the writes
    std::mutex readMutex_;
};

}  // namespace board
