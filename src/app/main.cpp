// moxyl: MOXYL II, in a window or headless.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>

#include "app/clip_run_command.h"
#include "app/command_line.h"
#include "app/controller_file.h"
#include "app/data_files.h"
#include "app/folders.h"
#include "app/keyboard_file.h"
#include "app/output_guard.h"
#include "app/play.h"
#include "app/shots_folder.h"
#include "app/stale_files.h"
#include "app/submit_command.h"
#include "app/user_data.h"
#include "app/verify_command.h"
#include "app/view_file.h"
#include "app/watch.h"
#include "game/startup.h"
#include "harness/key_script.h"
#include "harness/ride_of_the_day.h"
#include "harness/run_keeper.h"
#include "harness/screenshot.h"
#include "machine/leftovers.h"
#include "machine/machine.h"
#include "machine/shown_bytes.h"
#include "platform/headless_backend.h"
#ifdef MOXYL_WINDOW
#include "bike_icon.h"
#include "platform/window_backend.h"
#endif

namespace {

// The local time of day, in seconds since midnight.
double localTimeOfDay() {
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    auto fraction = now - std::chrono::system_clock::from_time_t(seconds);
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
           std::chrono::duration<double>(fraction).count();
}

std::unique_ptr<Backend> makeBackend(const CommandLine& line, const Folders& folders,
                                     const std::string& watched, std::string& error) {
    if (line.headless) return makeHeadlessBackend();
#ifdef MOXYL_WINDOW
    WindowOptions options;
    options.fullscreen = line.fullscreen;
    options.scale = line.scale;
    // A script's keys are fixed to their ticks: nothing may stop its clock.
    options.pausable = line.script.empty() && watched.empty();
    std::string mapError;
    options.controllers = loadPlayersControllerMap(folders.home(), mapError);
    if (!mapError.empty()) printError(mapError);
    options.keyboard = loadPlayersKeyboardMap(folders.home(), mapError);
    if (!mapError.empty()) printError(mapError);
    if (!watched.empty()) {
        options.watching = true;
        options.title = "MOXYL II - watching " + watched;
    } else if (line.daily) {
        options.title = "MOXYL II - ride of the day " + rideDayText(*line.daily);
    }
    // The window's icon is the desktop's, drawn the same way.
    constexpr int kIconSize = 64;
    options.icon = drawBikeIcon(kIconSize);
    options.iconSize = kIconSize;
    // With --user-data the window is remembered in the user data folder.
    if (folders.playsInUser && folders.user) options.userDataFolder = *folders.user;
    // view.txt and F12's shots/ are the player's own folder's, whatever the game plays in.
    const DataFolder home = folders.home();
    std::string viewError;
    ViewSettings view = loadViewSettings(home.pathOf(kViewFile), viewError);
    if (!viewError.empty()) printError(viewError);
    options.contrast = line.contrast || view.contrast;
    options.saveShot = [folder = home.pathOf(kShotsFolder)](const std::vector<uint8_t>& page,
                                                            const std::array<Rgb6, 256>& palette) {
        SavedShot shot = saveShotIn(folder, shotStamp(), page, palette, writeIndexedPng);
        if (!shot.saved) {
            printError("screenshot: " + shot.path + ": " + shot.error);
            return "Screenshot not saved: " + shot.error;
        }
        std::fprintf(stderr, "moxyl: screenshot saved to %s\n", shot.path.c_str());
        return "Saved " + std::string(kShotsFolder) + "/" +
               std::filesystem::path(shot.path).filename().string();
    };
    return makeWindowBackend(options, error);
#else
    (void)folders;
    (void)watched;
    error = "this build has no window";
    return nullptr;
#endif
}

// Plays `p` in `data` on the back end the command line asks for; the exit status.
int playOn(const CommandLine& line, const Folders& folders, Play p, DataFolder data) {
    std::string error;
    std::unique_ptr<Backend> backend = makeBackend(line, folders, p.watched, error);
    if (!backend) {
        printError("cannot open a window: " + error +
                   "\nIs there a display? To run without one, use --headless.");
        return 1;
    }
    // After the window: a Ctrl+C it turns into closing itself ends the game as usual.
    removeLeftoversOnSignals();
    return play(std::move(backend), std::move(p), std::move(data));
}

// The start folder, and the user data folder where this environment has one (made, with
// its initial files, when the program plays in it). False when --user-data cannot be had.
bool findFolders(const CommandLine& line, Folders& folders) {
    std::error_code ec;
    folders.start = std::filesystem::current_path(ec).string();
    if (ec) {
        printError("cannot tell the folder the program started in: " + ec.message());
        return false;
    }
    folders.playsInUser = line.userData;
    std::string error;
    if (line.userData) {
        folders.user = prepareUserDataFolder(error);
        if (!folders.user) printError("--user-data: " + error);
        return folders.user.has_value();
    }
    folders.user = userDataFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), error);
    return true;
}

// A ride of the day is the day's seed and clock alone: one named twice, by a script and the
// command line, must be one ride. The line to print, or nullopt.
std::optional<std::string> dailyConflict(const CommandLine& line, const KeyScript* script) {
    if (!script || !(script->rideDay || line.daily)) return std::nullopt;
    const std::string& file = line.script.empty() ? line.watch : line.script;
    if (line.daily && script->rideDay && *script->rideDay != *line.daily) {
        return file + ": the ride of " + rideDayText(*script->rideDay) + ", not of --daily's " +
               rideDayText(*line.daily);
    }
    if (line.daily && !script->rideDay && (script->seed || script->clock)) {
        return file + ": a seed or clock of its own; --daily gives the day's";
    }
    if (script->rideDay && (line.seed || line.clock)) {
        return file + ": the ride of " + rideDayText(*script->rideDay) +
               ", whose seed and clock are the day's: no --seed or --clock beside it";
    }
    return std::nullopt;
}

// What the command line asks the harness for, the script's lines beneath the options
// (its keys are moved out of it).
Play planPlay(const CommandLine& line, KeyScript* script) {
    Play p;
    std::optional<double> scriptClock;
    if (script) {
        ScriptReplay replay = replayOf(*script);
        p.setup = replay.machine;
        p.harness = std::move(replay.harness);
        scriptClock = script->clock;
    }
    // The command line wins over the script.
    if (line.seed) p.setup.firstSeed = line.seed;
    if (line.daily) {
        const DailyRide ride = rideOfTheDay(*line.daily);
        p.setup.rideDay = line.daily;
        p.setup.firstSeed = ride.seed;
        scriptClock = ride.clock;
    }
    p.setup.startTimeOfDay = line.clock    ? *line.clock
                             : scriptClock ? *scriptClock
                                           : localTimeOfDay();
    p.harness.recordFile = line.record;
    p.harness.traceFile = line.trace;
    p.harness.shots = line.shots;
    p.harness.writeShot = writeIndexedPng;
    if (line.maxTicks) p.harness.maxTicks = line.maxTicks;
    p.clips = line.clips;
    // A replay follows what the recording says of the code word, not the command line.
    p.tail = script ? tailFor(*script, line.tail) : line.tail;
    p.harness.master = isMasterCode(p.tail);
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    ParsedCommandLine parsed = parseCommandLine(argc, argv);
    if (!parsed.line) return parsed.status;
    CommandLine& line = *parsed.line;
    // Before any folder is looked at: a verification reads its one file and writes nothing.
    if (!line.verify.empty()) return verifyCommand(line.verify);
    if (!line.clipRun.empty()) return clipRunCommand(line.clipRun);
    Folders folders;
    if (!findFolders(line, folders)) return 1;
    if (!line.submit.empty()) return submitCommand({line.submit, line.board, line.name}, folders);
    DataFolder home = folders.home();
    removeStaleLeftovers(folders, line.clips);
    if (line.init) return initDataFiles(home);

    // --watch and --clip-best name a recording: a file, or one of the kept runs.
    const std::string& wanted = line.clipBest.empty() ? line.watch : line.clipBest;
    std::string watched;
    bool fromRuns = false;
    if (!wanted.empty()) {
        std::string error;
        std::optional<std::string> found = findRecording(wanted, folders, fromRuns, error);
        if (!found) {
            printError((line.clipBest.empty() ? "--watch: " : "--clip-best: ") + error);
            return line.clipBest.empty() ? 2 : 1;
        }
        watched = *found;
        if (!line.clipBest.empty()) {
            line.headless = true;
            line.clips.push_back(ClipRequest{
                {}, {}, (std::filesystem::path(folders.start) / line.clipBest).string() + ".gif"});
        }
    }
    const std::string& scriptFile = watched.empty() ? line.script : watched;
    {
        std::string error;
        if (!outputsSpareDataFiles(line, folders, scriptFile, error)) {
            printError(error);
            return 2;
        }
    }
    std::optional<KeyScript> script;
    if (!scriptFile.empty()) {
        std::string error;
        script = loadKeyScript(scriptFile, error);
        if (!script) {
            printError(error);
            return 2;
        }
    }
    if (std::optional<std::string> conflict = dailyConflict(line, script ? &*script : nullptr)) {
        printError(*conflict);
        return 2;
    }
    Play p = planPlay(line, script ? &*script : nullptr);

    // A recording that carries its data files, and every watched one, plays in a copy of
    // them in memory: it never writes the player's records, settings or kept runs.
    const bool ownFiles = !watched.empty() || (script && !script->files.empty());
    if (!ownFiles) {
        if (line.userData) {
            std::string warning;
            p.runsKept = readRunsKept(home.pathOf(kRunsSettingsFile), warning);
            if (!warning.empty()) printError(warning);
        }
        return playOn(line, folders, std::move(p), std::move(home));
    }
    const DataFolder fallback = fromRuns && folders.user ? DataFolder::onDisk(*folders.user) : home;
    std::vector<RecordedFile> files = filesForReplay(script->files, fallback);
    if (!watched.empty()) {
        p.harness.endAfterScript = true;
        p.harness.quietAtLimit = !line.maxTicks;
        p.watched = std::filesystem::path(watched).filename().string();
    }
    if (!line.clipBest.empty()) {
        std::string error;
        std::optional<ClipRequest> clip =
            bestRunClip(p, files, line.clipBest, p.clips.back().file, error);
        if (!clip) {
            printError("--clip-best: " + error);
            return 1;
        }
        p.clips.back() = *clip;
        const std::string gif = p.clips.back().file;
        const int status = playOn(line, folders, std::move(p), memoryFolderOf(files));
        // The one line of a clip made: where it is.
        if (status == 0) std::printf("wrote %s\n", shownBytes(gif).c_str());
        return status;
    }
    return playOn(line, folders, std::move(p), memoryFolderOf(files));
}
