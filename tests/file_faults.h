// Faults of the disk, made through the file layer's seam (machine/files.h): a disk that
// fills up after a number of bytes, and a folder where no file can be created.
#pragma once

#include <fcntl.h>

#include <algorithm>
#include <cerrno>

#include "machine/files.h"

// How many bytes the failing write lets through before the disk is full.
inline long& bytesLeft() {
    static long left = 0;
    return left;
}

// A write that takes what still fits, then fails as a full disk does.
inline long fillingWrite(int fd, const void* data, unsigned long size) {
    if (bytesLeft() <= 0) {
        errno = ENOSPC;
        return -1;
    }
    long n = systemFileOps().write(
        fd, data, std::min<unsigned long>(size, static_cast<unsigned long>(bytesLeft())));
    if (n > 0) bytesLeft() -= n;
    return n;
}

// While it lives, the disk takes `room` bytes more and is then full; the system's steps
// come back at its end.
class DiskFillsAfter {
public:
    explicit DiskFillsAfter(long room) {
        ops_.write = fillingWrite;
        bytesLeft() = room;
        setFileOpsForTesting(&ops_);
    }
    ~DiskFillsAfter() { setFileOpsForTesting(nullptr); }
    DiskFillsAfter(const DiskFillsAfter&) = delete;
    DiskFillsAfter& operator=(const DiskFillsAfter&) = delete;

private:
    FileOps ops_ = systemFileOps();
};

// While it lives, no file can be created (a read-only folder, which root never meets
// by its permissions); the system's steps come back at its end.
class CreatesRefused {
public:
    CreatesRefused() {
        ops_.open = [](const char* path, int flags, int mode) {
            if (flags & O_CREAT) {
                errno = EACCES;
                return -1;
            }
            return systemFileOps().open(path, flags, mode);
        };
        setFileOpsForTesting(&ops_);
    }
    ~CreatesRefused() { setFileOpsForTesting(nullptr); }
    CreatesRefused(const CreatesRefused&) = delete;
    CreatesRefused& operator=(const CreatesRefused&) = delete;

private:
    FileOps ops_ = systemFileOps();
};
