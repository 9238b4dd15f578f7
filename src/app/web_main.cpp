// moxyl in a browser page: the same game, its data files in the browser's storage.
//
// The page mounts the storage on a folder and makes it the current folder before
// this runs, and passes the words of the page address's query as the arguments,
// which form the command-line tail as on a PC.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/data_files.h"
#include "game/program.h"
#include "machine/machine.h"
#include "platform/web_backend.h"

namespace {

// A first visit gets the files of a fresh install, kept at once.
void prepareDataFiles() {
    std::vector<std::string> created;
    std::string error;
    if (!createMissingDataFiles(created, error)) {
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

int play(const std::string& tail) {
    MachineSetup setup;
    setup.startTimeOfDay = webLocalTimeOfDay();
    Machine machine(makeWebBackend(), std::move(setup));
    return runToEnd(machine, tail);
}

}  // namespace

int main(int argc, char** argv) {
    std::string tail;
    for (int i = 1; i < argc; ++i) tail += (i > 1 ? " " : "") + std::string(argv[i]);
    prepareDataFiles();
    int status = play(tail);
    std::cout << std::flush;
    webProgramEnded(status);
    return status;
}
