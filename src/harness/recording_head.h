// The first lines of a recording: the program and rules it was made under
// (harness/versions.h), its seed,
// clock, the code word's effect, where its retrace counter starts and the data files
// it began with. The recorder, the run keeper and the best runs all begin so.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "harness/recorded_files.h"

struct RecordingHead {
    uint64_t seed = 0;
    double clock = 0;
    bool master = false;    // the code word was given: every game of it plays so
    int64_t startTick = 0;  // written only when not 0
    const std::vector<RecordedFile>* files = nullptr;  // none: no file line
};

// The lines, each with its line end.
std::string recordingHead(const RecordingHead& head);
