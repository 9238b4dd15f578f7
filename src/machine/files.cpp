#include "machine/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>

#include "machine/leftovers.h"
#include "machine/random.h"

namespace {

int sysOpen(const char* path, int flags, int mode) {
    return ::open(path, flags, mode);
}
long sysWrite(int fd, const void* data, unsigned long size) {
    return ::write(fd, data, size);
}
int sysFsync(int fd) {
    return ::fsync(fd);
}
int sysClose(int fd) {
    return ::close(fd);
}
int sysRename(const char* from, const char* to) {
    return std::rename(from, to);
}
int sysUnlink(const char* path) {
    return ::unlink(path);
}
int sysFchmod(int fd, unsigned mode) {
    return ::fchmod(fd, static_cast<mode_t>(mode));
}

const FileOps kSystemOps{sysOpen,   sysWrite,  sysFsync, sysClose, sysRename,
                         sysUnlink, sysFchmod, nullptr,  nullptr};
const FileOps* currentOps = &kSystemOps;

std::string lastError() {
    return std::strerror(errno);
}

// The path with every link followed, or nullopt with errno set. realpath() and readlink()
// rather than std::filesystem, whose library the browser's game module would then carry
// for these two calls alone.
std::optional<std::string> realPath(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return std::nullopt;
    std::string text = real;
    std::free(real);
    return text;
}

// What the link `path` holds ("" when it cannot be read).
std::string linkText(const std::string& path) {
    std::string text(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink(path.c_str(), text.data(), text.size());
        if (n < 0) return {};
        if (static_cast<std::size_t>(n) < text.size()) {
            text.resize(static_cast<std::size_t>(n));
            return text;
        }
        text.resize(text.size() * 2);
    }
}

// A new file gets 0644 less the umask, as any file the player makes.
constexpr unsigned kNewFileMode = 0644;
constexpr const char* kTemporaryMark = ".tmp-";
constexpr std::size_t kTemporaryLetters = 6;

std::string folderOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// Why `path`, whose target has `mode`, is not read or saved.
std::string notAFile(const std::string& path, mode_t mode) {
    struct stat own {};
    bool link = ::lstat(path.c_str(), &own) == 0 && S_ISLNK(own.st_mode);
    return std::string("it is ") + (link ? "a link to " : "") + kindOf(mode) + ", not a file";
}

// The file a save replaces. A link is followed to the file it leads to, so that a data
// file kept elsewhere through a link (dotfiles) stays a link and its target gets the new
// content; the kernel must reach the same file by the link, so a link it refuses to follow
// is refused here too.
struct Target {
    std::string path;
    bool exists = false;
    struct stat st {};
};

std::optional<Target> saveTarget(const std::string& path, bool anyKind, std::string& error) {
    Target t{path};
    struct stat own {};
    if (::lstat(path.c_str(), &own) != 0) {
        if (errno == ENOENT) return t;
        error = "cannot look at " + path + ": " + lastError();
        return std::nullopt;
    }
    t.exists = true;
    t.st = own;
    if (S_ISLNK(own.st_mode)) {
        std::optional<std::string> real = realPath(path);
        const std::string cause = real ? std::string() : lastError();
        struct stat byLink {};
        struct stat byPath {};
        if (!real || ::stat(path.c_str(), &byLink) != 0 || ::stat(real->c_str(), &byPath) != 0 ||
            byLink.st_dev != byPath.st_dev || byLink.st_ino != byPath.st_ino) {
            error = path + " is a link to " + linkText(path) +
                    ", which cannot be followed: " + (real ? lastError() : cause);
            return std::nullopt;
        }
        t.path = *real;
        t.st = byLink;
    }
    if (!S_ISREG(t.st.st_mode) && !anyKind) {
        error = path + ": " + notAFile(path, t.st.st_mode);
        return std::nullopt;
    }
    return t;
}

// Six letters no other save is likely to pick: the process, the moment and a count, mixed.
std::string temporaryLetters() {
    static std::atomic<uint64_t> count{0};
    SplitMix64 mix;
    mix.state = static_cast<uint64_t>(::getpid()) << 32 ^
                static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                count.fetch_add(1) * 0x9E3779B97F4A7C15ull;
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    uint64_t bits = mix.next();
    std::string letters;
    for (std::size_t i = 0; i < kTemporaryLetters; ++i) {
        letters += kLetters[bits % 62];
        bits /= 62;
    }
    return letters;
}

// Creates a temporary file of this save's own beside `target`: a new name, made
// exclusively, never through a link left in the way.
// It is listed for removal should a signal end the program before the save ends.
int createTemporary(const FileOps& ops, const std::string& target, unsigned mode, std::string& name,
                    Leftover& leftover) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = target + kTemporaryMark + temporaryLetters();
        int fd = createListed(name, leftover, [&](std::string& path) {
            return ops.open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            static_cast<int>(mode));
        });
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool writeAll(const FileOps& ops, int fd, const std::string& bytes, std::string& cause) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        long n = ops.write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            cause = n < 0 ? lastError() : "no space written";
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The rename lives in the folder, not in the file: until the folder is flushed
// too, a power cut can bring back the old file (or none) after a save said it
// was done. The new content is in place by now whatever this finds, so a folder
// that cannot be opened or flushed does not turn the save into a failure.
void flushFolder(const FileOps& ops, const std::string& path) {
    std::string folder = folderOf(path);
    int fd = ops.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return;
    ops.fsync(fd);
    ops.close(fd);
}

enum class Durable { yes, no };

// `forcedMode`: the mode the file ends with; none keeps that of the file replaced, and gives a
// new one kNewFileMode less the umask.
bool replaceWhole(const std::string& path, const std::string& bytes, Durable durable,
                  bool straightIfNotAFile, std::optional<unsigned> forcedMode, std::string& error) {
    const FileOps& ops = *currentOps;
    std::optional<Target> target = saveTarget(path, straightIfNotAFile, error);
    if (!target) return false;
    if (target->exists && !S_ISREG(target->st.st_mode)) {
        // A pipe or a device cannot be replaced, only written to.
        int fd = ops.open(target->path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC, 0);
        std::string cause;
        if (fd < 0) {
            error = lastError();
            return false;
        }
        bool written = writeAll(ops, fd, bytes, cause);
        if (ops.close(fd) != 0 && written) {
            written = false;
            cause = lastError();
        }
        if (!written) error = cause;
        return written;
    }
    const unsigned mode = forcedMode       ? *forcedMode
                          : target->exists ? (target->st.st_mode & 0777)
                                           : kNewFileMode;
    std::string temp;
    Leftover leftover;
    int fd = createTemporary(ops, target->path, mode, temp, leftover);
    if (fd < 0) {
        error = "cannot create a temporary file for " + path + ": " + lastError();
        return false;
    }
    auto fail = [&](const std::string& what, bool open) {
        error = what + " the temporary file for " + path + ": " + lastError();
        if (open) ops.close(fd);
        ops.unlink(temp.c_str());
        return false;
    };
    if (ops.afterCreate) ops.afterCreate(temp.c_str(), target->path.c_str());
    // The umask may have taken bits from the mode the old file had, or the one asked for.
    // A mode asked for was asked of the create too, so a folder that refuses modes (a
    // FAT disk) leaves the file no less private and the save goes on.
    if (forcedMode) {
        (void)ops.fchmod(fd, mode);
    } else if (target->exists && ops.fchmod(fd, mode) != 0) {
        return fail("cannot set the mode of", true);
    }
    std::string cause;
    if (!writeAll(ops, fd, bytes, cause)) {
        error = "cannot write the temporary file for " + path + ": " + cause;
        ops.close(fd);
        ops.unlink(temp.c_str());
        return false;
    }
    if (durable == Durable::yes && ops.fsync(fd) != 0) return fail("cannot flush", true);
    if (ops.close(fd) != 0) return fail("cannot close", false);
    if (ops.beforeRename) ops.beforeRename(temp.c_str(), target->path.c_str());
    if (ops.rename(temp.c_str(), target->path.c_str()) != 0) {
        error = "cannot replace " + path + ": " + lastError();
        ops.unlink(temp.c_str());
        return false;
    }
    if (durable == Durable::yes) flushFolder(ops, target->path);
    return true;
}

// Gives `from` the name `to` only while no file has that name: false, errno EEXIST,
// when one has.
bool renameNoReplace(const FileOps& ops, const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
#endif
    if (::link(from.c_str(), to.c_str()) == 0) {
        ops.unlink(from.c_str());
        return true;
    }
    if (errno == EEXIST) return false;
    // A folder without links (a FAT disk): a name free now is taken by the rename.
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ops.rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

int createFileHolding(const std::string& path, const std::string& bytes, std::string& error,
                      bool& taken) {
    const FileOps& ops = *currentOps;
    taken = false;
    std::string temp;
    Leftover leftover;
    int fd = createTemporary(ops, path, kPrivateFileMode, temp, leftover);
    if (fd < 0) {
        error = lastError();
        return -1;
    }
    // Exactly that mode, whatever the umask took; a folder that refuses modes (a FAT disk)
    // leaves the file as the create made it.
    (void)ops.fchmod(fd, kPrivateFileMode);
    std::string cause;
    bool done = writeAll(ops, fd, bytes, cause);
    if (done && ops.fsync(fd) != 0) {
        done = false;
        cause = lastError();
    }
    if (done && !renameNoReplace(ops, temp, path)) {
        done = false;
        taken = errno == EEXIST;
        cause = lastError();
    }
    if (!done) {
        error = cause;
        ops.close(fd);
        ops.unlink(temp.c_str());
        return -1;
    }
    flushFolder(ops, path);
    return fd;
}

const FileOps& systemFileOps() {
    return kSystemOps;
}
const FileOps& currentFileOps() {
    return *currentOps;
}
void setFileOpsForTesting(const FileOps* ops) {
    currentOps = ops ? ops : &kSystemOps;
}

std::optional<std::string> readWholeFile(const std::string& path, std::string& error,
                                         std::size_t maxSize) {
    auto tooLarge = [&](long long size) {
        error = "the file is too large (" + std::to_string(size) + " bytes; at most " +
                std::to_string(maxSize) + ")";
        return std::nullopt;
    };
    // Looked at before it is opened: opening a named pipe would wait for a writer, and
    // a device has no end.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error = errno == ENOENT ? "file not found" : lastError();
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        error = notAFile(path, st.st_mode);
        return std::nullopt;
    }
    // What was looked at may be swapped before the open: the open waits for nothing, and
    // the file as opened is what counts.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = errno == ENOENT ? "file not found" : lastError();
        return std::nullopt;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &st) != 0) {
        error = lastError();
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        error = notAFile(path, st.st_mode);
        return std::nullopt;
    }
    if (static_cast<unsigned long long>(st.st_size) > maxSize) return tooLarge(st.st_size);
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t got = 0;
    // A file that grows while it is read is still held to the limit.
    for (;;) {
        if (got == bytes.size()) {
            if (bytes.size() > maxSize) return tooLarge(static_cast<long long>(got));
            bytes.resize(std::min(bytes.size() * 2, maxSize + 1));
        }
        ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = "read error: " + lastError();
            return std::nullopt;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got > maxSize) return tooLarge(static_cast<long long>(got));
    bytes.resize(got);
    return bytes;
}

// Mend: Atomic saves.
bool saveFileAtomically(const std::string& path, const std::string& bytes, std::string& error) {
    // A save of the bytes the file already holds would change nothing on the disk but
    // wait for two flushes of it; the game saves its settings at every start.
    std::string readError;
    if (readWholeFile(path, readError, bytes.size()) == bytes) return true;
    return replaceWhole(path, bytes, Durable::yes, false, std::nullopt, error);
}

bool savePrivateFileAtomically(const std::string& path, const std::string& bytes,
                               std::string& error) {
    std::string readError;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && (st.st_mode & 0777) == kPrivateFileMode &&
        readWholeFile(path, readError, bytes.size()) == bytes) {
        return true;
    }
    return replaceWhole(path, bytes, Durable::yes, false, kPrivateFileMode, error);
}

bool writeFileWhole(const std::string& path, const std::string& bytes, std::string& error) {
    return replaceWhole(path, bytes, Durable::no, true, std::nullopt, error);
}

bool isTemporaryNameOf(const std::string& name, const std::string& file) {
    // NAME.tmp is the one name that earlier versions of the game saved through.
    if (name == file + ".tmp") return true;
    return isPrefixAndSixLetters(name, file + kTemporaryMark);
}

void removeStaleTemporaryFiles(const std::string& path) {
    std::string ignored;
    std::optional<Target> target = saveTarget(path, true, ignored);
    const std::string file = target ? target->path : path;
    const std::string folder = folderOf(file);
    const std::string base = baseOf(file);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!isTemporaryNameOf(name, base)) continue;
        // Only plain files, and only those no save can still be writing: a save
        // takes a moment, and a minute is far more than any save needs.
        struct stat st {};
        if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || now - st.st_mtime < kStaleTemporarySeconds) continue;
        currentOps->unlink((folder + "/" + name).c_str());
    }
    ::closedir(dir);
}
