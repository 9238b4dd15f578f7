// Whole-file reads and crash-safe saves of the game's data files.
#pragma once

#include <optional>
#include <string>

// The whole file, or nullopt with the cause in `error`.
std::optional<std::string> readWholeFile(const std::string& path, std::string& error);

// Writes `bytes` to a temporary file beside `path`, flushes it to the disk and renames it over
// `path`, so a crash or a full disk leaves either the old file or the new one, never a mixture.
// On failure the old file is untouched and `error` says why.
bool saveFileAtomically(const std::string& path, const std::string& bytes, std::string& error);

// The low-level steps of a save, replaceable so tests can make one of them fail.
struct FileOps {
    int (*open)(const char* path, int flags, int mode);
    long (*write)(int fd, const void* data, unsigned long size);
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
};
const FileOps& systemFileOps();
// Replaces the steps for the rest of the program (tests); nullptr restores the system's.
void setFileOpsForTesting(const FileOps* ops);
