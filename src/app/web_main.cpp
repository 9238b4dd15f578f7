// moxyl in a browser page: the same game, its data files in the browser's storage.
//
// The page mounts the storage on a folder (webDataFolder) before this runs, and passes
// the words of the page address's query as the arguments, which form the command-line
// tail as on a PC; --daily and --daily=YYYY-MM-DD among them play the ride of the day.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/data_files.h"
#include "app/keyboard_file.h"
#include "app/web_runs.h"
#include "game/program.h"
#include "game/startup.h"
#include "harness/ride_of_the_day.h"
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

int play(const std::string& tail, std::optional<int64_t> rideDay, DataFolder folder) {
    MachineSetup setup;
    setup.startTimeOfDay = webLocalTimeOfDay();
    if (rideDay) {
        const DailyRide ride = rideOfTheDay(*rideDay);
        setup.rideDay = rideDay;
        setup.firstSeed = ride.seed;
        setup.startTimeOfDay = ride.clock;
    }
    // Every program run is recorded into runs/, as on the PC with its user data folder, by
    // the run keeper that the page loads beside the game; the feed tells it what came.
    RunFeed feed(setup, isMasterCode(tail));
    CrashClipOffer offer(feed, tail);
    // keyboard.txt as the page's editor last saved it, read again at each save.
    auto readKeyboard = [](std::string& error) {
        return loadPlayersKeyboardMap(DataFolder::onDisk(webDataFolder(), ""), error);
    };
    Machine machine(makeWebBackend(readKeyboard), setup, std::move(folder));
    machine.watch(&offer);
    int status = runToEnd(machine, tail, &offer);
    feed.finish(machine);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    std::string tail;
    std::optional<int64_t> rideDay;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "--daily" || word.starts_with("--daily=")) {
            rideDay = word == "--daily" ? std::optional(todaysRideDay()) : parseRideDay(word.substr(8));
            if (!rideDay) {
                printError("--daily: " + notARideDay(word.substr(8)));
                webProgramEnded(2);
                return 2;
            }
            continue;
        }
        tail += (tail.empty() ? "" : " ") + std::string(word);
    }
    // The browser's C library starts with every permission masked off, so a file given
    // the permissions the mask allows (a saved file, as on a PC) could not be read back: a PC's
    // mask.
    ::umask(022);
    // Messages name the data files as a PC's start folder does: by name alone.
    DataFolder folder = DataFolder::onDisk(webDataFolder(), "");
    prepareDataFiles(folder);
    int status = play(tail, rideDay, std::move(folder));
    std::fflush(stdout);
    webProgramEnded(status);
    return status;
}
