#include "machine/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// Data files are a few hundred bytes; anything far larger is not ours.
constexpr std::streamoff kMaxDataFileSize = 1 << 20;

int sysOpen(const char* path, int flags, int mode) { return ::open(path, flags, mode); }
long sysWrite(int fd, const void* data, unsigned long size) { return ::write(fd, data, size); }
int sysFsync(int fd) { return ::fsync(fd); }
int sysClose(int fd) { return ::close(fd); }
int sysRename(const char* from, const char* to) { return std::rename(from, to); }
int sysUnlink(const char* path) { return ::unlink(path); }

const FileOps kSystemOps{sysOpen, sysWrite, sysFsync, sysClose, sysRename, sysUnlink};
const FileOps* currentOps = &kSystemOps;

std::string lastError() { return std::strerror(errno); }

// The rename lives in the folder, not in the file: until the folder is flushed
// too, a power cut can bring back the old file (or none) after a save said it
// was done. The new content is in place by now whatever this finds, so a folder
// that cannot be opened or flushed does not turn the save into a failure.
void flushFolder(const FileOps& ops, const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    int fd = ops.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return;
    ops.fsync(fd);
    ops.close(fd);
}

}  // namespace

const FileOps& systemFileOps() { return kSystemOps; }
void setFileOpsForTesting(const FileOps* ops) { currentOps = ops ? ops : &kSystemOps; }

std::optional<std::string> readWholeFile(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = errno == ENOENT ? "file not found" : lastError();
        return std::nullopt;
    }
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size > kMaxDataFileSize) {
        error = "file is too large (" + std::to_string(size) + " bytes)";
        return std::nullopt;
    }
    in.seekg(0, std::ios::beg);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) {
        error = "read error";
        return std::nullopt;
    }
    return bytes.str();
}

// Mend: Atomic saves.
bool saveFileAtomically(const std::string& path, const std::string& bytes, std::string& error) {
    const FileOps& ops = *currentOps;
    std::string temp = path + ".tmp";
    int fd = ops.open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot create " + temp + ": " + lastError();
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        long n = ops.write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = "cannot write " + temp + ": " + (n < 0 ? lastError() : "no space written");
            ops.close(fd);
            ops.unlink(temp.c_str());
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    if (ops.fsync(fd) != 0) {
        error = "cannot flush " + temp + ": " + lastError();
        ops.close(fd);
        ops.unlink(temp.c_str());
        return false;
    }
    if (ops.close(fd) != 0) {
        error = "cannot close " + temp + ": " + lastError();
        ops.unlink(temp.c_str());
        return false;
    }
    if (ops.rename(temp.c_str(), path.c_str()) != 0) {
        error = "cannot replace " + path + ": " + lastError();
        ops.unlink(temp.c_str());
        return false;
    }
    flushFolder(ops, path);
    return true;
}
