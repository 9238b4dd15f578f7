// Saving data files: whole or not at all, whatever fails on the way.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "gfx/files.h"

namespace {

namespace fs = std::filesystem;

class SaveFile : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders; remove_all clears what an earlier run with the same id may have left.
        dir = fs::temp_directory_path() / ("moxyl-files-" + std::to_string(::getpid()) + "-" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / "bikehigh.sco").string();
    }
    void TearDown() override {
        // This also runs after a failed assertion, so a fault still installed cannot reach the
        // next test. The folder gets its write permission back before remove_all, which could not
        // delete the file in it otherwise.
        setFileOpsForTesting(nullptr);
        fs::permissions(dir, fs::perms::owner_all);
        fs::remove_all(dir);
    }
    std::string contents() {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir;
    std::string path;
};

TEST_F(SaveFile, ReplacesTheOldContentAndLeavesNoTemporaryFile) {
    std::string error;
    ASSERT_TRUE(saveFileAtomically(path, "old", error)) << error;
    ASSERT_TRUE(saveFileAtomically(path, "new content", error)) << error;
    EXPECT_EQ(contents(), "new content");
    // One entry means the saved file alone; a temporary file left beside it would make two.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    auto read = readWholeFile(path, error);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, "new content");
}

TEST_F(SaveFile, AMissingFileIsNamedNotFound) {
    std::string error;
    EXPECT_FALSE(readWholeFile((dir / "none").string(), error));
    EXPECT_EQ(error, "file not found");
}

// Each step of a save failing in turn keeps the old file whole.
struct Fault {
    const char* step;
    // The whole table of operations, with the one for this step replaced.
    FileOps ops;
};

// The static flag carries over from call to call, so the calls work in pairs. For 5000 bytes the
// first writes 2500 and reports that, and the saver has to call again for the rest. The second
// call fails and clears the flag, ready for another save.
long shortWrite(int fd, const void* data, unsigned long size) {
    // Writes half, then fails as a full disk does.
    static bool second = false;
    if (second) {
        second = false;
        errno = ENOSPC;
        return -1;
    }
    second = true;
    return systemFileOps().write(fd, data, size / 2);
}

TEST_F(SaveFile, AFailureAtAnyStepKeepsTheOldFileWhole) {
    FileOps base = systemFileOps();
    std::vector<Fault> faults;
    // Starting again from the base table before each change makes exactly one step fail per entry.
    FileOps o = base;
    o.open = [](const char*, int, int) { errno = EACCES; return -1; };
    faults.push_back({"open", o});
    o = base;
    o.write = shortWrite;
    faults.push_back({"write", o});
    o = base;
    o.fsync = [](int) { errno = EIO; return -1; };
    faults.push_back({"fsync", o});
    o = base;
    o.rename = [](const char*, const char*) { errno = EXDEV; return -1; };
    faults.push_back({"rename", o});

    std::string error;
    // Saved once, before the loop: a fault that damaged the file would also show in the rounds
    // after it.
    ASSERT_TRUE(saveFileAtomically(path, "the old records", error));
    for (const Fault& fault : faults) {
        setFileOpsForTesting(&fault.ops);
        error.clear();
        EXPECT_FALSE(saveFileAtomically(path, std::string(5000, 'x'), error)) << fault.step;
        EXPECT_FALSE(error.empty()) << fault.step;
        setFileOpsForTesting(nullptr);
        EXPECT_EQ(contents(), "the old records") << fault.step;
        EXPECT_FALSE(fs::exists(path + ".tmp")) << fault.step;
    }
}

TEST_F(SaveFile, AReadOnlyFolderFailsAndKeepsTheOldFile) {
    std::string error;
    ASSERT_TRUE(saveFileAtomically(path, "kept", error));
    // Without write permission the folder can still be searched and its file read, but no new
    // entry can be made in it, so the save stops at creating its temporary file.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    EXPECT_FALSE(saveFileAtomically(path, "lost", error));
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
    EXPECT_EQ(contents(), "kept");
}

}  // namespace
