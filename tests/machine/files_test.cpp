// Saving data files: whole or not at all, whatever fails on the way.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "machine/files.h"
#include "scratch_folder.h"
#include "temporary_files.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Gives up, for this process, the capabilities by which root ignores file
// permissions; false when the system does not allow it.
bool dropFileCapabilities() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        data[0].effective &= ~(1u << cap);
        data[0].permitted &= ~(1u << cap);
    }
    return ::syscall(SYS_capset, &header, data) == 0;
}

class SaveFile : public testing::Test {
protected:
    void TearDown() override {
        setFileOpsForTesting(nullptr);
        fs::permissions(dir, fs::perms::owner_all);
    }
    std::string contents() { return readBytes(path); }
    ScratchFolder folder{"files"};
    const fs::path& dir = folder.path();
    std::string path = (dir / "bikehigh.sco").string();
};

TEST_F(SaveFile, ReplacesTheOldContentAndLeavesNoTemporaryFile) {
    std::string error;
    ASSERT_TRUE(saveFileAtomically(path, "old", error)) << error;
    ASSERT_TRUE(saveFileAtomically(path, "new content", error)) << error;
    EXPECT_EQ(contents(), "new content");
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
    FileOps ops;
};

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
    o.close = [](int fd) { systemFileOps().close(fd); errno = EIO; return -1; };
    faults.push_back({"close", o});
    o = base;
    o.rename = [](const char*, const char*) { errno = EXDEV; return -1; };
    faults.push_back({"rename", o});

    std::string error;
    ASSERT_TRUE(saveFileAtomically(path, "the old records", error));
    for (const Fault& fault : faults) {
        setFileOpsForTesting(&fault.ops);
        error.clear();
        EXPECT_FALSE(saveFileAtomically(path, std::string(5000, 'x'), error)) << fault.step;
        EXPECT_FALSE(error.empty()) << fault.step;
        setFileOpsForTesting(nullptr);
        EXPECT_EQ(contents(), "the old records") << fault.step;
        EXPECT_EQ(temporaryFilesIn(dir, "bikehigh.sco"), std::vector<std::string>{}) << fault.step;
    }
}

TEST_F(SaveFile, AReadOnlyFolderFailsAndKeepsTheOldFile) {
    std::string error;
    ASSERT_TRUE(saveFileAtomically(path, "kept", error));
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    if (::geteuid() != 0) {
        EXPECT_FALSE(saveFileAtomically(path, "lost", error));
        EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
        EXPECT_EQ(contents(), "kept");
        return;
    }
    // Root passes every permission check by its capabilities: a child that has
    // given them up meets the folder's permissions as anyone else would.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!dropFileCapabilities()) ::_exit(3);
        std::string childError;
        bool saved = saveFileAtomically(path, "lost", childError);
        ::_exit(saved ? 1 : childError.find("cannot create") != std::string::npos ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "root here cannot give up its capabilities";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the save went through; 2: another error";
    EXPECT_EQ(contents(), "kept");
}

// The folder is flushed after the rename, on its own descriptor, so that the
// new name survives a power cut; the file itself before the rename.
std::vector<std::string>& opLog() {
    static std::vector<std::string> log;
    return log;
}

// A file's name, with this save's temporary name written TEMP.
std::string logged(const char* path) {
    std::string name = fs::path(path).filename().string();
    return isTemporaryNameOf(name, "bikehigh.sco") ? "TEMP" : name;
}

FileOps loggingOps() {
    FileOps o = systemFileOps();
    o.open = [](const char* p, int flags, int mode) {
        int fd = systemFileOps().open(p, flags, mode);
        opLog().push_back(std::string((flags & O_DIRECTORY) ? "open folder " : "open file ") +
                          logged(p) + " -> " + std::to_string(fd));
        return fd;
    };
    o.fsync = [](int fd) {
        opLog().push_back("fsync " + std::to_string(fd));
        return systemFileOps().fsync(fd);
    };
    o.close = [](int fd) {
        opLog().push_back("close " + std::to_string(fd));
        return systemFileOps().close(fd);
    };
    o.rename = [](const char* from, const char* to) {
        opLog().push_back("rename " + logged(from) + " " + logged(to));
        return systemFileOps().rename(from, to);
    };
    return o;
}

TEST_F(SaveFile, FlushesTheFileThenRenamesThenFlushesTheFolder) {
    FileOps ops = loggingOps();
    setFileOpsForTesting(&ops);
    opLog().clear();
    std::string error;
    ASSERT_TRUE(saveFileAtomically(path, "new", error)) << error;
    setFileOpsForTesting(nullptr);
    ASSERT_EQ(opLog().size(), 7u) << testing::PrintToString(opLog());
    const std::string fileFd = opLog()[0].substr(opLog()[0].rfind(' ') + 1);
    const std::string folderFd = opLog()[4].substr(opLog()[4].rfind(' ') + 1);
    EXPECT_GE(std::stoi(fileFd), 0);
    EXPECT_GE(std::stoi(folderFd), 0);
    std::vector<std::string> expected{
        "open file TEMP -> " + fileFd,
        "fsync " + fileFd,
        "close " + fileFd,
        "rename TEMP bikehigh.sco",
        "open folder " + dir.filename().string() + " -> " + folderFd,
        "fsync " + folderFd,
        "close " + folderFd,
    };
    EXPECT_EQ(opLog(), expected);
    EXPECT_EQ(contents(), "new");
}

TEST_F(SaveFile, AFolderThatCannotBeFlushedStillHoldsTheNewFile) {
    std::string error;
    ASSERT_TRUE(saveFileAtomically(path, "old", error));
    FileOps ops = systemFileOps();
    ops.open = [](const char* p, int flags, int mode) {
        if (flags & O_DIRECTORY) {
            errno = EACCES;
            return -1;
        }
        return systemFileOps().open(p, flags, mode);
    };
    setFileOpsForTesting(&ops);
    EXPECT_TRUE(saveFileAtomically(path, "new", error)) << error;
    // A folder flush that fails: the rename is done, and the save says so.
    ops = systemFileOps();
    ops.fsync = [](int fd) {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            errno = EIO;
            return -1;
        }
        return systemFileOps().fsync(fd);
    };
    EXPECT_TRUE(saveFileAtomically(path, "newer", error)) << error;
    setFileOpsForTesting(nullptr);
    EXPECT_EQ(contents(), "newer");
    EXPECT_EQ(temporaryFilesIn(dir, "bikehigh.sco"), std::vector<std::string>{});
}

}  // namespace
