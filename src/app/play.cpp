/*
 * Plays one run through a chain of watchers and merges the results into one exit status. The
 * recorder is the base; the run keeper, if wanted, and then the clips are each built on the
 * watcher before them, and the machine is given the last one.
 */
#include "app/play.h"

#include <memory>
#include <utility>

#include "game/program.h"

int play(std::unique_ptr<Backend> backend, Play p, DataFolder data) {
    // The data files as the program starts, for the recordings to carry.
    std::vector<RecordedFile> files = dataFilesIn(data);
    // Must be set before p.harness is moved into the recorder.
    if (!p.harness.recordFile.empty()) p.harness.recordFiles = files;
    std::unique_ptr<Recorder> recorder;
    try {
        recorder = std::make_unique<Recorder>(std::move(p.harness), p.setup);
    } catch (const ProgramEnd& end) {
        printError(end.reason);
        return end.status;
    }
    MachineWatcher* machineWatcher = recorder.get();
    PassWatcher* passWatcher = recorder.get();
    std::unique_ptr<RunKeeper> keeper;
    if (p.runsKept) {
        keeper = std::make_unique<RunKeeper>(*recorder, data.path(), *p.runsKept, p.setup, files);
        machineWatcher = keeper.get();
        passWatcher = keeper.get();
    }
    std::vector<std::unique_ptr<ClipRecorder>> clips;
    for (ClipRequest& request : p.clips) {
        clips.push_back(
            std::make_unique<ClipRecorder>(std::move(request), *machineWatcher, *passWatcher));
        machineWatcher = clips.back().get();
        passWatcher = clips.back().get();
    }

    // The data folder is moved away here, so the file list and the keeper's path are taken
    // earlier.
    Machine machine(std::move(backend), p.setup, std::move(data));
    recorder->attach(machine, machineWatcher);
    int status = recorder->finish(runToEnd(machine, p.tail, passWatcher));
    if (keeper) keeper->finish(machine);
    for (auto& clip : clips) {
        // finish comes first in the condition, so a clip is finished even after another failed; an
        // earlier nonzero status is kept.
        if (!clip->finish(machine) && status == 0) status = 1;
    }
    return status;
}
