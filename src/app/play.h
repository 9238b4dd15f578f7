// Plays the program once: the machine on its back end and data folder, the recorder, and
// whatever watches in front of it (the run keeper, the clips).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "harness/clip.h"
#include "harness/recorded_files.h"
#include "harness/recorder.h"
#include "harness/run_keeper.h"
#include "machine/data_folder.h"
#include "machine/machine.h"

struct Play {
    MachineSetup setup;
    RecorderSetup harness;
    std::vector<ClipRequest> clips;
    std::optional<RunsKept> runsKept;  // keep every run in runs/ of the user data folder
    std::string watched;               // the name of the recording watched, if any
    std::string tail;                  // the command-line tail the game starts with
};

// Plays `p` on `backend` in `data` and returns the exit status.
int play(std::unique_ptr<Backend> backend, Play p, DataFolder data);
