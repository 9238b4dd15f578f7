// Watching a recording: which file a name stands for, and the scratch folder it
// plays in, so that a replay never writes the player's records or settings.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "harness/recorded_files.h"

// The recording `what` names: `last` (the newest of runs/), a best run's name
// (runs/<name>.keys), both in the user data folder, or else a file. The path is
// absolute; `fromRuns` says whether it came from runs/.
std::optional<std::string> findRecording(const std::string& what, bool& fromRuns,
                                         std::string& error);

// The data files a replay starts from: those the recording holds, and for any it
// lacks (a recording made before recordings held them) the one in `fallbackFolder`.
std::vector<RecordedFile> filesForReplay(const std::vector<RecordedFile>& recorded,
                                         const std::string& fallbackFolder);

// A folder of its own under the system's temporary folder, made the current folder
// with the given files in it; removed again, whatever it holds, when destroyed.
class ReplayFolder {
public:
    ReplayFolder() = default;
    ~ReplayFolder();
    ReplayFolder(const ReplayFolder&) = delete;
    ReplayFolder& operator=(const ReplayFolder&) = delete;

    // False with the cause in `error`.
    bool enter(const std::vector<RecordedFile>& files, std::string& error);
    // Puts the files back as they were at the start (a second replay).
    bool refill(const std::vector<RecordedFile>& files, std::string& error);
    const std::string& path() const { return path_; }

private:
    std::string path_;
};
