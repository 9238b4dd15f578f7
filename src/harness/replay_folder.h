// The folder a replay plays in: a folder of its own under the system's temporary
// folder, made the current folder with the data files the recording began with, so that
// a replay never writes the player's records or settings. When it goes, the folder the
// program was in is the current one again and the scratch folder is removed, whatever
// it holds.
#pragma once

#include <string>
#include <vector>

#include "harness/recorded_files.h"

class ReplayFolder {
public:
    ReplayFolder() = default;
    ~ReplayFolder();
    ReplayFolder(const ReplayFolder&) = delete;
    ReplayFolder& operator=(const ReplayFolder&) = delete;

    // Makes the folder, enters it and puts `files` in it. False with the cause in `error`.
    bool enter(const std::vector<RecordedFile>& files, std::string& error);
    // Puts the files back as they were at the start (a second replay).
    bool refill(const std::vector<RecordedFile>& files, std::string& error);
    const std::string& path() const { return path_; }

private:
    std::string back_;  // the current folder before
    std::string path_;
};
