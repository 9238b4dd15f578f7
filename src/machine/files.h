// Whole-file reads and crash-safe saves of the game's data files.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

// Data files are a few hundred bytes; anything far larger is not ours.
constexpr std::size_t kMaxDataFileSize = 1 << 20;

// The whole file, or nullopt with the cause in `error`. Only a regular file of at most
// `maxSize` bytes is read: a folder, a named pipe, a device or a link to one is refused
// without waiting on it, and the size is that of the file as opened.
std::optional<std::string> readWholeFile(const std::string& path, std::string& error,
                                         std::size_t maxSize = kMaxDataFileSize);

// Writes `bytes` to a temporary file of its own beside `path`, flushes it to the disk and
// renames it over `path`, so a crash or a full disk leaves either the old file or the new
// one, never a mixture, and two copies of the game saving at once leave one copy's file
// whole. A `path` that is a link is saved through: the file it leads to is replaced and
// the link stays. On failure the old file is untouched, no temporary file is left, and
// `error` says why. When the file already holds `bytes`, nothing is written.
bool saveFileAtomically(const std::string& path, const std::string& bytes, std::string& error);

// The same for a file of its owner's alone (a kept run, which carries the player's
// records): the file, new or replaced, ends with mode 0600 whatever the umask and
// whatever mode an older copy had.
constexpr unsigned kPrivateFileMode = 0600;
bool savePrivateFileAtomically(const std::string& path, const std::string& bytes,
                               std::string& error);

// Creates the new file `path`, its owner's alone (mode 0600), holding `bytes` from the
// first moment it has that name: they are written and flushed to a temporary file beside
// it, which then takes the name only if no file has it. Returns the descriptor, open for
// writing on at the end, or -1 with the cause in `error` (and `taken` set when another file
// has the name). The file never exists empty or cut short, and nothing is left behind.
int createFileHolding(const std::string& path, const std::string& bytes, std::string& error,
                      bool& taken);

// The same for a file the harness writes (a screenshot): whole or not at all, but not
// flushed to the disk. A path that names something other than a regular file (a pipe,
// /dev/null) is written straight.
bool writeFileWhole(const std::string& path, const std::string& bytes, std::string& error);

// Removes the temporary files that saves of `path` left behind (a crash, a kill) once
// they are old enough that no copy of the game can still be saving through them.
void removeStaleTemporaryFiles(const std::string& path);
// How old a temporary file must be to count as left behind, in seconds.
constexpr int kStaleTemporarySeconds = 60;
// True when `name` (no folder) is one of the temporary names a save of `file` uses.
bool isTemporaryNameOf(const std::string& name, const std::string& file);

// The low-level steps of a save, replaceable so tests can make one of them fail.
struct FileOps {
    int (*open)(const char* path, int flags, int mode);
    long (*write)(int fd, const void* data, unsigned long size);
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
    int (*fchmod)(int fd, unsigned mode);
    // Hooks a test widens a race with (null: none): just after the temporary file is
    // created, and between its close and its rename.
    void (*afterCreate)(const char* temporary, const char* path);
    void (*beforeRename)(const char* temporary, const char* path);
};
const FileOps& systemFileOps();
// The steps in use now (the system's unless a test replaced them).
const FileOps& currentFileOps();
// Replaces the steps for the rest of the program (tests); nullptr restores the system's.
void setFileOpsForTesting(const FileOps* ops);
