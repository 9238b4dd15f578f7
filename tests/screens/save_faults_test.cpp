// The records and the settings, saved while the disk fails in every way we can
// make it fail: the file on disk is always the old one or the new one, whole,
// and the game says so and goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "file_faults.h"
#include "machine/files.h"
#include "screens/options.h"
#include "screens/records.h"
#include "screens_fixture.h"
#include "temporary_files.h"

namespace {

namespace fs = std::filesystem;
using screens_test::InTempFolder;
using screens_test::machineWithKeys;

class SaveFaults : public InTempFolder {
protected:
    void TearDown() override {
        setFileOpsForTesting(nullptr);
        InTempFolder::TearDown();
    }
    ScriptedMachine m = machineWithKeys({});
};

void someRecords(GameState& g) {
    g.arcadeBestTrick.score = 412;
    g.arcadeBestTrick.flips = 3;
    g.arcadeBestTrick.name = "Standing Back Flips X";
    g.arcadeBestTrick.rolls = 2;
    g.arcadeBestTrick.spin = 540;
    g.arcadeBestTrick.extras = "rocket air to fakie";
    g.simBestTrick.landing = 87.5f;
}

// A disk that fills up after any number of bytes of the new file: the old
// records stay, whole, and still load.
TEST_F(SaveFaults, ADiskFullAtAnyByteOfTheRecordsKeepsTheOldFile) {
    writeFile(kRecordsFile, freshRecordsFile());
    someRecords(g);
    // The new file's length, from a save that is allowed to finish elsewhere.
    saveRecords(g, *m, 123456, -7);
    const std::string newFile = *fileBytes(kRecordsFile);
    writeFile(kRecordsFile, freshRecordsFile());
    // A machine that saves as one that loaded the fresh file: this save's records are its
    // own, and nothing of them was saved before.
    m = machineWithKeys({});
    loadRecords(*std::make_unique<GameState>(), *m);

    FileOps ops = systemFileOps();
    ops.write = fillingWrite;
    for (long cut = 0; cut < static_cast<long>(newFile.size()); ++cut) {
        bytesLeft() = cut;
        setFileOpsForTesting(&ops);
        ::testing::internal::CaptureStderr();
        saveRecords(g, *m, 123456, -7);
        std::string said = ::testing::internal::GetCapturedStderr();
        setFileOpsForTesting(nullptr);
        ASSERT_EQ(fileBytes(kRecordsFile), freshRecordsFile()) << "cut after " << cut << " bytes";
        ASSERT_EQ(temporaryFilesIn(".", kRecordsFile), std::vector<std::string>{}) << cut;
        ASSERT_NE(said.find("could not save the records"), std::string::npos) << said;
        ASSERT_NE(said.find("No space left"), std::string::npos) << said;
    }
    auto loaded = std::make_unique<GameState>();
    loadRecords(*loaded, *m);
    EXPECT_EQ(loaded->arcadeBestTrick.name, "");

    // With room for the whole file, the same save goes through.
    bytesLeft() = static_cast<long>(newFile.size());
    setFileOpsForTesting(&ops);
    saveRecords(g, *m, 123456, -7);
    setFileOpsForTesting(nullptr);
    EXPECT_EQ(fileBytes(kRecordsFile), newFile);
}

// What a read-only folder, or a read-only disk, or a full quota answers when
// the temporary file is created; root meets none of them by permissions, so
// they are made to happen here.
class RefusedCreate : public SaveFaults, public testing::WithParamInterface<int> {};

int& refusal() {
    static int e = 0;
    return e;
}

TEST_P(RefusedCreate, KeepsBothFilesAndTheGameGoesOn) {
    writeFile(kRecordsFile, freshRecordsFile());
    writeFile(kSettingsFile, "4\r\n146\r\n");
    refusal() = GetParam();
    FileOps ops = systemFileOps();
    ops.open = [](const char*, int, int) {
        errno = refusal();
        return -1;
    };
    setFileOpsForTesting(&ops);
    ::testing::internal::CaptureStderr();
    someRecords(g);
    saveRecords(g, *m, 999, 888);
    // The options screen: Right (to 5), then Enter; the run starts at that speed.
    auto keys = machineWithKeys({{1, keys::extended(keys::kScanRight)}, {3, keys::plain(keys::kEnter)}});
    runOptionsScreen(g, *keys);
    std::string said = ::testing::internal::GetCapturedStderr();
    setFileOpsForTesting(nullptr);

    EXPECT_EQ(fileBytes(kRecordsFile), freshRecordsFile());
    EXPECT_EQ(fileBytes(kSettingsFile), "4\r\n146\r\n");
    EXPECT_EQ(g.frameDelay, 5);
    EXPECT_EQ(g.gameMode, 1);
    const std::string cause = std::strerror(GetParam());
    EXPECT_NE(said.find("bikehigh.sco: could not save the records: cannot create a temporary file "
                        "for bikehigh.sco: " +
                        cause),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("rqvtpz.ini: could not save the settings: cannot create a temporary file "
                        "for rqvtpz.ini: " +
                        cause),
              std::string::npos)
        << said;
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 2);
}

INSTANTIATE_TEST_SUITE_P(Errors, RefusedCreate, testing::Values(EACCES, EROFS, EDQUOT, ENOSPC),
                         [](const testing::TestParamInfo<int>& info) {
                             switch (info.param) {
                                 case EACCES: return std::string("ReadOnlyFolder");
                                 case EROFS: return std::string("ReadOnlyDisk");
                                 case EDQUOT: return std::string("QuotaFull");
                                 default: return std::string("DiskFull");
                             }
                         });

// The settings likewise, cut at every byte of the two lines.
TEST_F(SaveFaults, ADiskFullAtAnyByteOfTheSettingsKeepsTheOldFile) {
    const std::string old = "-1\r\n105\r\n";
    const std::string next = settingsFileText(Settings{6, kSimulationRow});
    FileOps ops = systemFileOps();
    ops.write = fillingWrite;
    for (long cut = 0; cut < static_cast<long>(next.size()); ++cut) {
        writeFile(kSettingsFile, old);
        bytesLeft() = cut;
        setFileOpsForTesting(&ops);
        std::string error;
        EXPECT_FALSE(m->saveFile(kSettingsFile, next, error)) << cut;
        setFileOpsForTesting(nullptr);
        ASSERT_EQ(fileBytes(kSettingsFile), old) << "cut after " << cut << " bytes";
        Settings s = loadSettings(*m);
        EXPECT_EQ(s.speedSetting, -1);
        EXPECT_EQ(s.cursorRow, kArcadeRow);
    }
}

}  // namespace
