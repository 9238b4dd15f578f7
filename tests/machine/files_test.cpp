// Saving data files: whole or not at all, whatever fails on the way.
#include "machine/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "scratch_folder.h"
#include "temporary_files.h"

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

// The game saves its settings at every start, mostly unchanged: a save of the bytes
// already there touches nothing; any other content, however close, is saved whole.
TEST_F(SaveFile, TheBytesAlreadyThereAreNotWrittenAgain) {
    struct Case {
        const char* old;
        std::string saved;
        bool written;
    };
    const std::vector<Case> cases{
        {"2\r\n105\r\n", "2\r\n105\r\n", false},
        {"2\r\n105\r\n", "2\r\n106\r\n", true},
        {"2\r\n105\r\n", "2\r\n105\r\n\r\n", true},
        {"2\r\n105\r\n", "2\r\n105\r", true},
        {"", "", false},
        {"", std::string(1, '\0'), true},
    };
    for (const Case& c : cases) {
        std::string error;
        ASSERT_TRUE(saveFileAtomically(path, c.old, error)) << error;
        const auto before = fs::status(path);
        FileOps ops = loggingOps();
        setFileOpsForTesting(&ops);
        opLog().clear();
        EXPECT_TRUE(saveFileAtomically(path, c.saved, error)) << error;
        setFileOpsForTesting(nullptr);
        EXPECT_EQ(!opLog().empty(), c.written) << testing::PrintToString(c.saved);
        EXPECT_EQ(contents(), c.saved);
        EXPECT_EQ(fs::status(path).permissions(), before.permissions());
    }
    // A missing file is always made, even empty.
    fs::remove(path);
    std::string error;
    EXPECT_TRUE(saveFileAtomically(path, "", error)) << error;
    EXPECT_TRUE(fs::is_regular_file(path));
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

// --- Reading only regular files ------------------------------------------------

// Runs `body` in a child that the alarm ends after `seconds`: a read that waits for
// ever fails the test instead of hanging it. The child's exit status, or -1 if it hung.
int inChild(int seconds, const std::function<int()>& body) {
    pid_t child = ::fork();
    if (child == 0) {
        ::alarm(static_cast<unsigned>(seconds));
        ::_exit(body());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return -2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct NotAFile {
    const char* name;
    std::function<void(const fs::path&)> make;  // makes `path` what the case names
    const char* cause;
};

void PrintTo(const NotAFile& c, std::ostream* os) {
    *os << c.name;
}

class ReadRefuses : public testing::TestWithParam<NotAFile> {};

TEST_P(ReadRefuses, WithoutWaitingOrReadingAndNamesWhatItIs) {
    ScratchFolder folder{"read"};
    const fs::path path = folder.path() / "bikehigh.sco";
    GetParam().make(path);
    // In a child with a timeout: a named pipe opened for reading would wait for a writer,
    // and /dev/zero would be read until memory runs out.
    int status = inChild(10, [&] {
        std::string error;
        std::optional<std::string> bytes = readWholeFile(path.string(), error);
        if (bytes) return 1;
        return error == GetParam().cause ? 0 : 2;
    });
    EXPECT_EQ(status, 0) << "-1: it hung; 1: it read something; 2: another cause than '"
                         << GetParam().cause << "'";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ReadRefuses,
    testing::Values(NotAFile{"Folder", [](const fs::path& p) { fs::create_directory(p); },
                             "it is a folder, not a file"},
                    NotAFile{"NamedPipe", [](const fs::path& p) { ::mkfifo(p.c_str(), 0644); },
                             "it is a named pipe, not a file"},
                    NotAFile{"LinkToZero",
                             [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
                             "it is a link to a device, not a file"},
                    NotAFile{"LinkToRandom",
                             [](const fs::path& p) { fs::create_symlink("/dev/urandom", p); },
                             "it is a link to a device, not a file"},
                    NotAFile{"LinkToAFolder", [](const fs::path& p) { fs::create_symlink("/", p); },
                             "it is a link to a folder, not a file"}),
    [](const testing::TestParamInfo<NotAFile>& info) { return std::string(info.param.name); });

TEST(ReadWholeFile, HoldsTheFileToItsSizeLimitAndReadsThroughALink) {
    ScratchFolder folder{"read"};
    const std::string path = (folder.path() / "data").string();
    std::ofstream(path, std::ios::binary) << std::string(100, 'x');
    std::string error;
    EXPECT_TRUE(readWholeFile(path, error, 100)) << error;
    EXPECT_FALSE(readWholeFile(path, error, 99));
    EXPECT_EQ(error, "the file is too large (100 bytes; at most 99)");
    fs::create_symlink("data", folder.path() / "link");
    std::optional<std::string> through = readWholeFile((folder.path() / "link").string(), error);
    ASSERT_TRUE(through) << error;
    EXPECT_EQ(through->size(), 100u);
}

// --- Saves beside links, old temporary names and the file's mode -------------------

TEST_F(SaveFile, ALinkedDataFileIsSavedThroughAndStaysALink) {
    // The records kept elsewhere, as a dotfiles folder does, and linked into the game's.
    fs::create_directory(dir / "dotfiles");
    const fs::path real = dir / "dotfiles" / "bikehigh.sco";
    std::ofstream(real, std::ios::binary) << "old";
    fs::create_symlink("dotfiles/bikehigh.sco", path);
    std::string error;
    ASSERT_TRUE(saveFileAtomically(path, "new", error)) << error;
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(fs::read_symlink(path), "dotfiles/bikehigh.sco");
    EXPECT_EQ(readBytes(real.string()), "new");
    EXPECT_EQ(temporaryFilesIn(dir, "bikehigh.sco"), std::vector<std::string>{});
    EXPECT_EQ(temporaryFilesIn(dir / "dotfiles", "bikehigh.sco"), std::vector<std::string>{});
}

TEST_F(SaveFile, ALinkToADeviceOrToNothingIsRefusedAndLeftAsItIs) {
    struct Case {
        const char* to;
        const char* said;
    };
    for (const Case& c : {Case{"/dev/null", "it is a link to a device, not a file"},
                          Case{"missing/records", "which cannot be followed"}}) {
        fs::remove(path);
        fs::create_symlink(c.to, path);
        std::string error;
        EXPECT_FALSE(saveFileAtomically(path, "new", error)) << c.to;
        EXPECT_NE(error.find(c.said), std::string::npos) << error;
        EXPECT_EQ(fs::read_symlink(path), c.to);
        EXPECT_EQ(temporaryFilesIn(dir, "bikehigh.sco"), std::vector<std::string>{});
    }
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(SaveFile, ALinkLeftUnderATemporaryNameIsNeverWrittenThrough) {
    const fs::path victim = dir / "outside";
    std::ofstream(victim, std::ios::binary) << "not the game's";
    const std::string settings = (dir / "rqvtpz.ini").string();
    // The one temporary name earlier versions used, left as a link to another file...
    fs::create_symlink(victim, settings + ".tmp");
    // ...and a link made under the very name this save picks, just before it opens it.
    FileOps ops = systemFileOps();
    ops.open = [](const char* p, int flags, int mode) {
        static bool planted = false;
        if ((flags & O_CREAT) && !planted) {
            planted = true;
            fs::create_symlink(fs::path(p).parent_path() / "outside", p);
        }
        return systemFileOps().open(p, flags, mode);
    };
    setFileOpsForTesting(&ops);
    std::string error;
    ASSERT_TRUE(saveFileAtomically(settings, "4\r\n105\r\n", error)) << error;
    setFileOpsForTesting(nullptr);
    EXPECT_EQ(readBytes(victim.string()), "not the game's");
    EXPECT_FALSE(fs::is_symlink(settings));
    EXPECT_EQ(readBytes(settings), "4\r\n105\r\n");
}

TEST_F(SaveFile, KeepsTheModeOfTheFileItReplacesAndGivesANewOneTheUmasks) {
    std::string error;
    const mode_t old = ::umask(027);
    ASSERT_TRUE(saveFileAtomically(path, "new", error)) << error;
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0640));
    for (fs::perms mode : {fs::perms(0600), fs::perms(0664), fs::perms(0444)}) {
        fs::permissions(path, mode);
        ASSERT_TRUE(saveFileAtomically(path, "again", error)) << error;
        EXPECT_EQ(fs::status(path).permissions(), mode);
    }
    ::umask(old);
}

struct PrivateSave {
    mode_t umask;
    int oldMode;  // -1: no file yet
    bool sameBytes;
};

void PrintTo(const PrivateSave& c, std::ostream* os) {
    *os << "umask " << std::oct << c.umask << (c.oldMode < 0 ? ", new" : ", was ") << c.oldMode
        << std::dec << (c.sameBytes ? ", same bytes" : "");
}

class PrivateSaveMode : public testing::TestWithParam<PrivateSave> {
protected:
    void TearDown() override { ::umask(umaskBefore_); }
    mode_t umaskBefore_ = ::umask(022);
    ScratchFolder folder{"private"};
    std::string path = (folder.path() / "best-arcade-trick.keys").string();
};

// A kept run ends with mode 0600, whatever the umask takes and whatever mode an older
// copy had, and even when its bytes were already there.
TEST_P(PrivateSaveMode, EndsAsTheOwnersAlone) {
    const PrivateSave c = GetParam();
    if (c.oldMode >= 0) {
        std::ofstream(path, std::ios::binary) << "seed 1\n";
        fs::permissions(path, fs::perms(c.oldMode));
    }
    ::umask(c.umask);
    const std::string bytes = c.sameBytes ? "seed 1\n" : "seed 2\n";
    std::string error;
    ASSERT_TRUE(savePrivateFileAtomically(path, bytes, error)) << error;
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0600));
    EXPECT_EQ(readBytes(path), bytes);
    EXPECT_EQ(temporaryFilesIn(folder.path(), "best-arcade-trick.keys"),
              std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Modes, PrivateSaveMode,
    testing::Values(PrivateSave{022, -1, false}, PrivateSave{0, -1, false},
                    PrivateSave{0277, -1, false}, PrivateSave{022, 0644, false},
                    PrivateSave{022, 0644, true}, PrivateSave{077, 0666, false},
                    PrivateSave{022, 0400, false}, PrivateSave{022, 0600, true}));

// --- Temporary files left behind ----------------------------------------------------

TEST_F(SaveFile, OnlyOldTemporaryFilesOfTheGamesOwnPatternAreRemoved) {
    struct Left {
        const char* name;
        int ageSeconds;
        bool link;
        bool removed;
    };
    const Left left[] = {
        {"bikehigh.sco.tmp-Ab3xZ9", 120, false, true},  // a save killed two minutes ago
        {"bikehigh.sco.tmp", 3600, false, true},        // the old single name
        {"bikehigh.sco.tmp-Qw7Er1", 5, false, false},   // another copy may be saving now
        {"bikehigh.sco.tmp-abc", 3600, false, false},   // not the pattern
        {"bikehigh.sco.tmp-Ab3xZ9.png", 3600, false, false},
        {"bikehigh.sco.bak", 3600, false, false},
        {"rqvtpz.ini.tmp-Zz9Zz9", 3600, false, false},   // the settings' own, not these
        {"bikehigh.sco.tmp-Link00", 3600, true, false},  // a link is not one of ours
    };
    const auto now = fs::file_time_type::clock::now();
    for (const Left& l : left) {
        const fs::path p = dir / l.name;
        if (l.link) {
            fs::create_symlink("/dev/null", p);
            continue;
        }
        std::ofstream(p) << "left";
        fs::last_write_time(p, now - std::chrono::seconds(l.ageSeconds));
    }
    removeStaleTemporaryFiles(path);
    for (const Left& l : left) {
        EXPECT_EQ(!fs::exists(fs::symlink_status(dir / l.name)), l.removed) << l.name;
    }
}

// A screenshot is written whole or not at all: a disk that fills at any point leaves
// neither a file under its name nor a temporary one.
TEST_F(SaveFile, AFileWrittenWholeLeavesNothingOnAFullDisk) {
    const std::string shot = (dir / "play.png").string();
    FileOps ops = systemFileOps();
    ops.write = shortWrite;
    setFileOpsForTesting(&ops);
    std::string error;
    EXPECT_FALSE(writeFileWhole(shot, std::string(9000, 'p'), error));
    setFileOpsForTesting(nullptr);
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(shot));
    EXPECT_EQ(temporaryFilesIn(dir, "play.png"), std::vector<std::string>{});
    ASSERT_TRUE(writeFileWhole(shot, "png", error)) << error;
    EXPECT_EQ(readBytes(shot), "png");
    // What is not a regular file is written straight, never replaced.
    EXPECT_TRUE(writeFileWhole("/dev/null", "png", error)) << error;
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

}  // namespace
