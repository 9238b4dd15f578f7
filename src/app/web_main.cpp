// moxyl in a browser page: the same game, its data files in the browser's storage.
//
// The page mounts the storage on a folder (webDataFolder) before this runs, and passes
// the words of the page address's query as the arguments, which form the command-line
// tail as on a PC.
#include <sys/stat.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/data_files.h"
#include "app/web_runs.h"
#include "game/program.h"
#include "game/startup.h"
#include "harness/recorded_files.h"
#include "harness/recorder.h"
#include "harness/run_keeper.h"
#include "machine/machine.h"
#include "platform/web_backend.h"

namespace {

// A first visit gets the files of a fresh install, kept at once.
void prepareDataFiles(const DataFolder& folder) {
    std::vector<std::string> created;
    std::string error;
    if (!createMissingDataFiles(folder, created, error)) {
        // The game then stops at start-up with the message that names the missing file.
        printError("cannot create the initial files: " + error);
        return;
    }
    for (const std::string& name : created) {
        if (!persistWebFile(name, error)) {
            printError(name + ": could not be kept in the browser's storage: " + error);
        }
    }
}

// The runs kept in the browser's storage as in the PC's runs/: each file as it changes.
RunStorage browserRunStorage() {
    RunStorage storage;
    storage.claim = [](const std::string& path) { return claimWebFile(path); };
    storage.changed = [warned = false](const std::string& path) mutable {
        std::string error;
        // Once: a full storage should not fill the page with notices.
        if (!persistWebFile(path, error) && !warned) {
            warned = true;
            printError(path + ": could not be kept in the browser's storage: " + error);
        }
    };
    return storage;
}

// How many runs the page keeps: runs.txt as on the PC, written with the default when missing.
RunsKept runsKept(const DataFolder& folder) {
    std::string warning;
    const std::string path = folder.pathOf(kRunsSettingsFile);
    const bool had = std::ifstream(path).good();
    RunsKept keep = readRunsKept(path, warning);
    if (!warning.empty()) printError(warning);
    std::string error;
    if (!had && std::ifstream(path).good() && !persistWebFile(kRunsSettingsFile, error)) {
        printError(std::string(kRunsSettingsFile) +
                   ": could not be kept in the browser's storage: " + error);
    }
    return keep;
}

int play(const std::string& tail, DataFolder folder) {
    MachineSetup setup;
    setup.startTimeOfDay = webLocalTimeOfDay();
    // Every program run is recorded into runs/, as on the PC with its user data folder.
    std::vector<RecordedFile> files = dataFilesIn(folder);
    RecorderSetup harness;
    harness.master = isMasterCode(tail);
    Recorder recorder(std::move(harness), setup);
    RunKeeper keeper(recorder, folder.path(), runsKept(folder), setup, std::move(files),
                     browserRunStorage());
    CrashClipOffer offer(keeper, tail);
    Machine machine(makeWebBackend(), setup, std::move(folder));
    recorder.attach(machine, &offer);
    int status = runToEnd(machine, tail, &offer);
    keeper.finish(machine);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    std::string tail;
    for (int i = 1; i < argc; ++i) tail += (i > 1 ? " " : "") + std::string(argv[i]);
    // The browser's C library starts with every permission masked off, so a file given
    // the permissions the mask allows (a clip, as on a PC) could not be read back: a PC's mask.
    ::umask(022);
    // Messages name the data files as a PC's start folder does: by name alone.
    DataFolder folder = DataFolder::onDisk(webDataFolder(), "");
    prepareDataFiles(folder);
    int status = play(tail, std::move(folder));
    std::cout << std::flush;
    webProgramEnded(status);
    return status;
}
