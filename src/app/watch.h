// Watching and clipping a recording: which file a name stands for, the data files it
// plays from (in memory: a replay never touches the player's files), and the moments
// of a best run's clip.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/folders.h"
#include "app/play.h"
#include "harness/clip.h"
#include "harness/recorded_files.h"
#include "machine/data_folder.h"

// The recording `what` names: `last` (the newest of runs/), a best run's name
// (runs/<name>.keys), both in the user data folder, or else a file of the start folder.
// The path is absolute; `fromRuns` says whether it came from runs/.
std::optional<std::string> findRecording(const std::string& what, const Folders& folders,
                                         bool& fromRuns, std::string& error);

// The data files a replay starts from: those the recording holds, and for any it
// lacks (a recording made before recordings held them) the one in `fallback`.
std::vector<RecordedFile> filesForReplay(const std::vector<RecordedFile>& recorded,
                                         const DataFolder& fallback);

// The clip --clip-best writes to `file`: the five seconds up to the landing of the record
// `best`, found by playing the recording of `p` once headless on the files `files`.
std::optional<ClipRequest> bestRunClip(const Play& p, const std::vector<RecordedFile>& files,
                                       const std::string& best, const std::string& file,
                                       std::string& error);
