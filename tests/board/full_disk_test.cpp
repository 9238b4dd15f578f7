// The real moxyl-board with its SQLite file on a disk that fills up: a small tmpfs the test
// mounts as the board's data folder (tests run as root here and in CI), filled to its last
// byte by a file of the test's, then emptied again. Its verifier is the hostile stand-in's
// "pass", which verifies a run after a pause that the test waits through.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

#include "board/board_server.h"
#include "scratch_folder.h"

namespace {

using nlohmann::json;

// A tmpfs of `size` at `point`, unmounted when this goes, whatever happened meanwhile.
class Tmpfs {
public:
    Tmpfs(std::filesystem::path point, const char* size) : point_(std::move(point)) {
        std::filesystem::create_directories(point_);
        std::string options = std::string("size=") + size + ",mode=0700";
        if (mount("tmpfs", point_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0)
            mounted_ = true;
        else
            error_ = std::strerror(errno);
    }
    ~Tmpfs() {
        if (mounted_) umount2(point_.c_str(), MNT_DETACH);
    }
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& error() const { return error_; }

    // Writes a file until the disk has no byte left.
    void fill() {
        int fd = open((point_ / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        std::string block(1 << 16, 'x');
        for (std::size_t size = block.size(); size > 0; size /= 2)
            while (write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
            }
        EXPECT_EQ(errno, ENOSPC);
        close(fd);
    }
    void empty() { std::filesystem::remove(point_ / "filler"); }

private:
    std::filesystem::path point_;
    bool mounted_ = false;
    std::string error_;
};

// A run the stand-in verifies as trace `n` after `ms` milliseconds.
std::string passing(int n, int ms) {
    return "pass " + std::to_string(n) + " " + std::to_string(ms) + "\n";
}

class FullDisk : public testing::Test {
protected:
    void SetUp() override {
        if (!disk.mounted())
            GTEST_SKIP() << "cannot mount a tmpfs for the board's data folder (" << disk.error()
                         << "): this test needs root and the right to mount";
        // The data folder is the disk itself; the server's log is beside it, off the disk.
        server = std::make_unique<BoardServer>(
            data.string(), HOSTILE_VERIFIER,
            std::vector<std::string>{"--verifiers", "2", "--wall-seconds", "20",
                                     "--runs-per-minute", "600"});
        Reply r = newPlayer(*server, "Ada");
        ASSERT_EQ(r.status, 201) << r.text;
        token = r.body.value("token", "");
    }

    // Polls run `id` until `done` says its record is what the test waits for (60 s at most).
    template <typename Done>
    json waitFor(std::int64_t id, Done done) {
        json run;
        for (int i = 0; i < 600; ++i) {
            run = get(*server, "/api/v1/runs/" + std::to_string(id)).body;
            if (done(run)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return run;
    }
    // Polls the server's log until it holds `text` (60 s at most).
    bool logged(const std::string& text) {
        for (int i = 0; i < 600; ++i) {
            if (server->log().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    ScratchFolder folder{"board-full-disk"};
    std::filesystem::path data = folder.path() / "disk";
    Tmpfs disk{data, "4m"};
    std::unique_ptr<BoardServer> server;  // stopped before the disk is unmounted
    std::string token;
};

TEST_F(FullDisk, RefusesRunsItCannotKeepAndVerifiesEveryRunItKeptOnceSpaceIsBack) {
    // A run under verification when the disk fills: its verdict comes when there is no room.
    Reply first = submit(*server, token, passing(1, 1500));
    ASSERT_EQ(first.status, 202) << first.text;
    std::int64_t held = first.body["id"];
    json run = waitFor(held, [](const json& r) { return r.value("state", "") != "queued"; });
    ASSERT_EQ(run.value("state", ""), "verifying") << run.dump();
    disk.fill();

    // Runs sent now are kept (what room the file still had) or refused, never half-kept.
    std::vector<std::int64_t> kept = {held};
    Reply refused;
    for (int n = 2; n < 200 && refused.status == 0; ++n) {
        Reply r = submit(*server, token, passing(n, 0) + std::string(4000, '#'));
        if (r.status == 202)
            kept.push_back(r.body["id"]);
        else
            refused = r;
    }
    ASSERT_EQ(refused.status, 503) << refused.text;
    EXPECT_NE(refused.body.value("error", "").find("disk is full"), std::string::npos)
        << refused.text;
    EXPECT_EQ(newPlayer(*server, "Bob").status, 503);

    // The board still reads, and the verdict that found no room is kept, not the run rejected.
    Reply board = get(*server, "/api/v1/board?mode=arcade&kind=score");
    EXPECT_EQ(board.status, 200) << board.text;
    ASSERT_TRUE(logged("run " + std::to_string(held) + ": keeping the outcome")) << server->log();
    run = get(*server, "/api/v1/runs/" + std::to_string(held)).body;
    EXPECT_EQ(run.value("state", ""), "verifying") << run.dump();
    EXPECT_TRUE(server->running());

    disk.empty();
    Reply after = submit(*server, token, passing(9999, 0));
    ASSERT_EQ(after.status, 202) << after.text;
    kept.push_back(after.body["id"]);
    for (std::int64_t id : kept) {
        json r = waitFor(id, [](const json& r) {
            std::string state = r.value("state", "");
            return state == "verified" || state == "rejected";
        });
        EXPECT_EQ(r.value("state", ""), "verified") << r.dump();
        EXPECT_EQ(r.value("attempts", 0), 1) << r.dump();
    }
    EXPECT_EQ(server->stop(), 0) << server->log();

    // Each run kept is on the board once: one line for each.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((data / "board.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT (SELECT count(*) FROM entries), (SELECT count(DISTINCT "
                                 "run_id) FROM entries), (SELECT count(*) FROM runs)",
                                 -1, &st, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int64(st, 0), static_cast<std::int64_t>(kept.size()));
    EXPECT_EQ(sqlite3_column_int64(st, 1), static_cast<std::int64_t>(kept.size()));
    EXPECT_EQ(sqlite3_column_int64(st, 2), static_cast<std::int64_t>(kept.size()));
    sqlite3_finalize(st);
    sqlite3_close(db);
}

}  // namespace
