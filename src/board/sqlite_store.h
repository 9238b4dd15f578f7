// The board's embedded store: one SQLite file in the data folder, in WAL mode with
// synchronous=FULL, so that a run acknowledged is on disk whatever happens next.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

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
    std::uint64_t bestsChanges() const override { return bestsVersion_; }
    void bestsChangedElsewhere() override { ++bestsVersion_; }
    std::vector<BoardLine> board(const BoardQuery& query) override;

private:
    std::string file_;
    sqlite3* db_ = nullptr;
    std::mutex mutex_;  // one connection, one transaction at a time
    // Read-only connections for the board and the recordings, read beside the writes: made
    // as readers come at once (up to maxReaders), each used by one reader at a time.
    class Reader;
    static constexpr std::size_t maxReaders = 8;
    std::mutex readMutex_;
    std::condition_variable readerFreed_;
    std::vector<sqlite3*> idleReaders_;
    std::size_t readers_ = 0;
    sqlite3* openReader();

    // The boards as last read, each until a run of this store (or of the verifiers' process,
    // which says so) changes a best, and at most
    // boardKept (a run ranked by another process on the same file shows within it). A
    // board read from the file waits on the writes of a flood of submissions now and then;
    // kept, it is read again a few times a second at most.
    static constexpr std::chrono::milliseconds boardKept{1000};
    struct KeptBoard {
        std::uint64_t version = 0;
        std::chrono::steady_clock::time_point read;
        std::vector<BoardLine> lines;
    };
    std::vector<BoardLine> readBoard(const BoardQuery& query);
    std::atomic<std::uint64_t> bestsVersion_{0};  // one more for each finish that changed bests
    std::mutex boardsMutex_;
    std::map<std::tuple<std::string, std::string, bool, std::optional<std::string>, int>, KeptBoard>
        boards_;
};

}  // namespace board
