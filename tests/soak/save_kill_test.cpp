// A program killed while it saves: tools/save_loop.cpp saves the records and
// the settings in a loop, and is killed with SIGKILL at random moments, again
// and again. After every kill both files load and hold one whole round, never
// a mixture, never an empty file, and never an older round than the last kill
// found.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <thread>

#include "fake_backend.h"
#include "platform/headless_backend.h"
#include "scratch_folder.h"
#include "screens/options.h"
#include "screens/records.h"
#include "soak/save_rounds.h"
#include "temporary_files.h"

namespace {

namespace fs = std::filesystem;

constexpr int kKills = 150;


// Starts the save loop from `round`, and returns once its first round is saved.
pid_t startSaving(const fs::path& dir, int64_t round) {
    int out[2];
    if (::pipe(out) != 0) return -1;
    pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        std::string first = std::to_string(round);
        ::execl(MOXYL_SAVE_LOOP, MOXYL_SAVE_LOOP, dir.c_str(), first.c_str(), nullptr);
        ::_exit(127);
    }
    ::close(out[1]);
    pollfd ready{out[0], POLLIN, 0};
    char buffer[16] = {};
    bool started = ::poll(&ready, 1, 30000) == 1 && ::read(out[0], buffer, sizeof buffer) > 0;
    ::close(out[0]);
    if (!started) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        return -1;
    }
    return child;
}

class SaveKill : public testing::Test {
protected:
    ScratchFolder folder_{"kill", ScratchFolder::Enter::yes};
};

TEST_F(SaveKill, EveryKillLeavesOneWholeRoundOfBothFiles) {
    Machine m(makeHeadlessBackend(), MachineSetup{}, hereFolder());
    // Round 0, saved by the game itself, is what the files hold before the first kill.
    auto g = std::make_unique<GameState>();
    save_rounds::records(*g, 0);
    saveRecords(*g, m, g->arcadeHighScore, g->simHighScore);
    std::string error;
    ASSERT_TRUE(m.saveFile(kSettingsFile, settingsFileText(save_rounds::settings(0)), error)) << error;

    std::mt19937 random(20240601);
    std::uniform_int_distribution<int> pause(0, 15000);  // microseconds
    int64_t lastRound = 0;
    int killedMidSave = 0;
    int leftBehind = 0;
    int roundsSeen = 0;
    for (int kill = 1; kill <= kKills; ++kill) {
        pid_t child = startSaving(folder_.path(), lastRound + 1);
        ASSERT_GT(child, 0) << "the save loop did not start";
        std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the save loop ended by itself, status " << status;
        // A kill during a save leaves that save's temporary file; the next start of the
        // game removes it once it is old.
        auto left = temporaryFilesIn(".", kRecordsFile);
        auto leftSettings = temporaryFilesIn(".", kSettingsFile);
        if (left.size() + leftSettings.size() > static_cast<std::size_t>(leftBehind))
            ++killedMidSave;
        leftBehind = static_cast<int>(left.size() + leftSettings.size());

        // The records: they load, and they are one round's, whole.
        auto loaded = std::make_unique<GameState>();
        try {
            loadRecords(*loaded, m);
        } catch (const ProgramEnd& end) {
            FAIL() << "kill " << kill << ": the records no longer load: " << end.reason << "\n"
                   << readBytes(kRecordsFile);
        }
        const int64_t round = -static_cast<int64_t>(loaded->simHighScore);
        auto expected = std::make_unique<GameState>();
        save_rounds::records(*expected, round);
        ASSERT_EQ(readBytes(kRecordsFile), [&] {
            // The bytes the game writes for that round, saved here beside it.
            fs::create_directories("expected");
            fs::current_path("expected");
            saveRecords(*expected, m, expected->arcadeHighScore, expected->simHighScore);
            std::string bytes = readBytes(kRecordsFile);
            fs::current_path("..");
            fs::remove_all("expected");
            return bytes;
        }()) << "kill " << kill << ": the records are not one round's";
        // The loop said "ready" only once its first round was saved whole: that
        // round, or a later one, must be there.
        ASSERT_GT(round, lastRound) << "kill " << kill << ": a round the loop had saved was lost";
        roundsSeen += round > lastRound + 1 ? 1 : 0;

        // The settings: they load, and their bytes are exactly one round's.
        Settings s = loadSettings(m);
        ASSERT_EQ(readBytes(kSettingsFile), settingsFileText(s)) << "kill " << kill;
        ASSERT_EQ(s.cursorRow, (s.speedSetting + 1) % 2 == 1 ? kArcadeRow : kSimulationRow)
            << "kill " << kill << ": the settings are not one round's";
        lastRound = round;
    }
    std::printf("save kill: %d kills, %d of them during a save, %d past the first round, last round %lld\n",
                kKills, killedMidSave, roundsSeen, static_cast<long long>(lastRound));
    // Kills that never landed inside a save would prove nothing.
    EXPECT_GT(killedMidSave, 0);
    EXPECT_GT(roundsSeen, 0);
}

}  // namespace
