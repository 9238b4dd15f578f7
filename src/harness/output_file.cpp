/*
 * Holds one descriptor and the count of bytes written whole, and passes each piece straight to the
 * system without buffering. Either way of opening first closes the file held before, and a write
 * needs one of them to have succeeded.
 */
#include "harness/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "machine/files.h"

OutputFile::~OutputFile() {
    std::string ignored;
    // A destructor cannot report a late write error; callers who need it call close themselves
    // first.
    close(ignored);
}

bool OutputFile::open(const std::string& path, std::string& error) {
    std::string ignored;
    close(ignored);
    fd_ = currentFileOps().open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC,
                                0666);
    if (fd_ < 0) error = std::strerror(errno);
    size_ = 0;
    return fd_ >= 0;
}

bool OutputFile::create(const std::string& path, std::string_view first, std::string& error,
                        bool& taken) {
    std::string ignored;
    close(ignored);
    fd_ = createFileHolding(path, std::string(first), error, taken);
    // Counting `first` keeps a later failed write from cutting it away.
    size_ = fd_ >= 0 ? static_cast<long long>(first.size()) : 0;
    return fd_ >= 0;
}

bool OutputFile::sync(std::string& error) {
    if (fd_ < 0 || currentFileOps().fsync(fd_) == 0) return true;
    error = std::strerror(errno);
    return false;
}

bool OutputFile::write(std::string_view text, std::string& error) {
    const std::size_t whole = text.size();
    while (!text.empty()) {
        long n = currentFileOps().write(fd_, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? std::strerror(errno) : "no space written";
            // A pipe or a device cannot be cut back; that is no further error.
            if (text.size() != whole) (void)::ftruncate(fd_, size_);
            return false;
        }
        // Of 100 bytes the system may take 60; the loop then offers the other 40, while size_
        // still excludes all 100.
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    size_ += static_cast<long long>(whole);
    return true;
}

bool OutputFile::close(std::string& error) {
    if (fd_ < 0) return true;
    int fd = fd_;
    // Cleared before closing, so even a failed close is not repeated on a number that may be
    // reused.
    fd_ = -1;
    if (currentFileOps().close(fd) == 0) return true;
    error = std::strerror(errno);
    return false;
}
