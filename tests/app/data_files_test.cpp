// The files of a fresh install, made where they are missing and never over a kept one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/data_files.h"
#include "machine/files.h"
#include "scratch_folder.h"
#include "formats/records_file.h"
#include "formats/settings_file.h"

namespace {

namespace fs = std::filesystem;

class DataFiles : public testing::Test {
protected:
    // Runs after each test, passed or failed, so a replaced set of file operations does not carry
    // over into the next one.
    void TearDown() override { setFileOpsForTesting(nullptr); }
    static std::string read(const std::string& name) { return readBytes(name); }
    // Enter::yes matters: the tests open kSettingsFile and the others by bare name, which reaches
    // this folder only while it is the working directory. It is declared before `here`, which is
    // built from its path.
    ScratchFolder folder{"data-files", ScratchFolder::Enter::yes};
    DataFolder here = DataFolder::onDisk(folder.path().string(), "");
};

TEST_F(DataFiles, AnEmptyFolderGetsBothInitialFiles) {
    std::vector<std::string> created;
    std::string error;
    ASSERT_TRUE(createMissingDataFiles(here, created, error)) << error;
    EXPECT_EQ(created, (std::vector<std::string>{kRecordsFile, kSettingsFile}));
    EXPECT_EQ(read(kRecordsFile), freshRecordsFile());
    EXPECT_EQ(read(kSettingsFile), freshSettingsFile());
}

TEST_F(DataFiles, AKeptFileIsNeverOverwritten) {
    std::ofstream(kSettingsFile, std::ios::binary) << "5\r\n146\r\n";
    std::vector<std::string> created;
    std::string error;
    ASSERT_TRUE(createMissingDataFiles(here, created, error)) << error;
    EXPECT_EQ(created, (std::vector<std::string>{kRecordsFile}));
    EXPECT_EQ(read(kSettingsFile), "5\r\n146\r\n");
    // Emptied so that the check below sees only what the second call reports, now that both files
    // exist.
    created.clear();
    ASSERT_TRUE(createMissingDataFiles(here, created, error)) << error;
    EXPECT_TRUE(created.empty());
}

// Fails as open(2) does on a full disk: -1, with the cause in errno, from which the expected "No
// space left" comes.
int refuseOpen(const char*, int, int) {
    errno = ENOSPC;
    return -1;
}

TEST_F(DataFiles, AFileThatCannotBeMadeIsNamedWithItsCause) {
    // A copy of the real operations, so that opening is the one step that fails.
    FileOps failing = systemFileOps();
    failing.open = refuseOpen;
    setFileOpsForTesting(&failing);
    std::vector<std::string> created;
    std::string error;
    EXPECT_FALSE(createMissingDataFiles(here, created, error));
    EXPECT_TRUE(created.empty());
    // rfind from position 0 can match only at the start, so the message must begin with the file's
    // name.
    EXPECT_EQ(error.rfind(std::string(kRecordsFile) + ": ", 0), 0u) << error;
    EXPECT_NE(error.find("No space left"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(kRecordsFile));
}

}  // namespace
