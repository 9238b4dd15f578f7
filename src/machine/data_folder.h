// Where the game's data files are: a folder on disk, named by its path, or a set of
// files in memory (a replay that must not touch the player's files). Every data file the
// game reads or saves goes through the machine's DataFolder, never through the
// process's current folder, so the program can name every folder it uses.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

class DataFolder {
public:
    // The folder at `path`. A message names its files as `shownPrefix` + name: empty for the
    // folder the program started in (the files are then named as the player wrote them).
    static DataFolder onDisk(std::string path, std::string shownPrefix);
    // The folder at `path`, its files named in messages by their whole path.
    static DataFolder onDisk(const std::string& path);
    // Files in memory, name to bytes: reads and saves never reach a disk.
    static DataFolder inMemory(std::map<std::string, std::string> files = {});

    bool onDisk() const { return !inMemory_; }
    // The folder's path ("" in memory).
    const std::string& path() const { return path_; }
    // The path of a file of the folder on disk ("" in memory); a folder of path "" gives
    // the name as it is.
    std::string pathOf(std::string_view name) const;
    // How a message names a file of the folder.
    std::string shown(std::string_view name) const;

    // The whole file, or nullopt with the cause in `error` (files.h: only regular files of
    // at most kMaxDataFileSize bytes).
    std::optional<std::string> read(const std::string& name, std::string& error);
    // The same, for a look from outside the game: lastSeen stays as it is.
    std::optional<std::string> peek(const std::string& name, std::string& error) const;
    // Saves the whole file (on disk: atomically, files.h); false with the cause in `error`.
    bool save(const std::string& name, const std::string& bytes, std::string& error);
    // The same for a file of its owner's alone (on disk: mode 0600, files.h).
    bool savePrivate(const std::string& name, const std::string& bytes, std::string& error);
    // The bytes of `name` as this program last read or saved them; nullopt when it has not.
    // A save compares them with the file as it is now to tell whether another copy of
    // the game saved it meanwhile.
    std::optional<std::string> lastSeen(const std::string& name) const;
    // Sets what lastSeen gives (a save that a back end undid).
    void setLastSeen(const std::string& name, std::optional<std::string> bytes);
    // The files held in memory (none on disk).
    const std::map<std::string, std::string>& files() const { return files_; }

private:
    DataFolder() = default;

    bool inMemory_ = false;
    std::string path_;
    std::string shownPrefix_;
    std::map<std::string, std::string> files_;
    std::map<std::string, std::string> seen_;
};
