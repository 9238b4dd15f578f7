// Watching a recording: which file a name stands for, and the data files it plays
// from (it plays in a ReplayFolder, harness/replay_folder.h).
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
