// moxyl: MOXYL II, in a window or headless.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>

#include "app/command_line.h"
#include "app/controller_file.h"
#include "app/data_files.h"
#include "app/output_guard.h"
#include "app/shots_folder.h"
#include "app/user_data.h"
#include "app/view_file.h"
#include "app/watch.h"
#include "game/program.h"
#include "harness/clip.h"
#include "harness/key_script.h"
#include "harness/recorder.h"
#include "harness/replay_folder.h"
#include "harness/run_keeper.h"
#include "harness/screenshot.h"
#include "machine/machine.h"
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

// What a window shows beside the game, settled before a replay moves to a folder of its
// own: the readable-contrast view, and where F12's screenshots go.
struct Display {
    bool contrast = false;
    std::string shotsFolder;
};

// view.txt and the shots folder of the current folder (the user data folder with
// --user-data, else the folder the program plays in).
Display displayHere(const CommandLine& line) {
    Display display;
    if (line.headless) return display;
    std::string error;
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    ViewSettings view = loadViewSettings((here / kViewFile).string(), error);
    if (!error.empty()) printError(error);
    display.contrast = line.contrast || view.contrast;
    display.shotsFolder = (here / kShotsFolder).string();
    return display;
}

std::unique_ptr<Backend> makeBackend(const CommandLine& line, const Display& display,
                                     const std::string& watched, std::string& error) {
    if (line.headless) return makeHeadlessBackend();
#ifdef MOXYL_WINDOW
    WindowOptions options;
    options.fullscreen = line.fullscreen;
    options.scale = line.scale;
    // A script's keys are fixed to their ticks: nothing may stop its clock.
    options.pausable = line.script.empty() && watched.empty();
    std::string mapError;
    options.controllers = loadPlayersControllerMap(mapError);
    if (!mapError.empty()) printError(mapError);
    if (!watched.empty()) {
        options.watching = true;
        options.title = "MOXYL II - watching " + watched;
    }
    // The window's icon is the desktop's, drawn the same way.
    constexpr int kIconSize = 64;
    options.icon = drawBikeIcon(kIconSize);
    options.iconSize = kIconSize;
    options.contrast = display.contrast;
    options.saveShot = [folder = display.shotsFolder](const std::vector<uint8_t>& page,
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
    error = "this build has no window";
    return nullptr;
#endif
}

// Plays the program once: the machine, the recorder and whatever watches in front of
// it (the run keeper, the clips). Returns the exit status.
struct Play {
    MachineSetup setup;
    RecorderSetup harness;
    std::vector<ClipRequest> clips;
    std::optional<int> runsKept;  // keep every run in runs/ (the user data folder)
};

int play(const CommandLine& line, const Display& display, Play p, const std::string& watched) {
    std::string error;
    std::unique_ptr<Backend> backend = makeBackend(line, display, watched, error);
    if (!backend) {
        printError("cannot open a window: " + error +
                   "\nIs there a display? To run without one, use --headless.");
        return 1;
    }
    // The data files as the program starts, for the recordings to carry.
    std::vector<RecordedFile> files = currentDataFiles();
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
        keeper = std::make_unique<RunKeeper>(*recorder, kRunsFolder, *p.runsKept, p.setup, files);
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

    Machine machine(std::move(backend), p.setup);
    recorder->attach(machine, machineWatcher);
    int status = recorder->finish(runToEnd(machine, line.tail, passWatcher));
    if (keeper) keeper->finish(machine);
    for (auto& clip : clips) {
        if (!clip->finish(machine) && status == 0) status = 1;
    }
    return status;
}

// The clip --clip-best writes: the five seconds up to the landing of the record,
// found by playing the recording once headless.
std::optional<ClipRequest> bestRunClip(const Play& p, const std::string& best,
                                       const std::string& file, const std::string& tail,
                                       std::string& error) {
    constexpr int64_t kClipTicks = 5 * 60;
    RecorderSetup harness = p.harness;
    harness.recordFile.clear();
    harness.traceFile.clear();
    harness.shots.clear();
    Recorder recorder(std::move(harness), p.setup);
    LandingFinder finder(recorder, best.ends_with("-trick"));
    Machine machine(makeHeadlessBackend(), p.setup);
    recorder.attach(machine);
    int status = runToEnd(machine, tail, &finder);
    if (status != 0 || !finder.landingTick()) {
        error = "the recording does not reach the landing of its record";
        return std::nullopt;
    }
    int64_t to = *finder.landingTick();
    // The first picture of a replay is presented at the retrace after its first tick.
    int64_t from = std::max(p.setup.startTick + 1, to - kClipTicks + 1);
    return ClipRequest{{from, false, ""}, {to, false, ""}, file};
}

}  // namespace

int main(int argc, char** argv) {
    ParsedCommandLine parsed = parseCommandLine(argc, argv);
    if (!parsed.line) return parsed.status;
    CommandLine& line = *parsed.line;
    // --watch and --clip-best name a recording: a file, or one of the kept runs.
    const std::string& wanted = line.clipBest.empty() ? line.watch : line.clipBest;
    std::string watched;
    bool fromRuns = false;
    if (!wanted.empty()) {
        std::string error;
        std::optional<std::string> found = findRecording(wanted, fromRuns, error);
        if (!found) {
            printError((line.clipBest.empty() ? "--watch: " : "--clip-best: ") + error);
            return 2;
        }
        watched = *found;
        if (!line.clipBest.empty()) {
            line.headless = true;
            line.clips.push_back(ClipRequest{{}, {}, line.clipBest + ".gif"});
        }
    }
    std::string startFolder = std::filesystem::current_path().string();
    if (line.userData || !watched.empty()) {
        // Files named on the command line still mean the folder the program started in.
        anchorCommandLineFiles(line);
    }
    if (line.userData) {
        std::string error;
        if (!enterUserDataFolder(error)) {
            printError("--user-data: " + error);
            return 1;
        }
    }
    removeStaleSaves();
    if (line.init) return initDataFiles();
    {
        std::string error;
        if (!outputsSpareDataFiles(line, error)) {
            printError(error);
            return 2;
        }
    }

    Play p;
    std::optional<double> scriptClock;
    std::vector<RecordedFile> recordedFiles;
    const std::string& scriptFile = watched.empty() ? line.script : watched;
    if (!scriptFile.empty()) {
        std::string error;
        std::optional<KeyScript> script = loadKeyScript(scriptFile, error);
        if (!script) {
            printError(error);
            return 2;
        }
        p.harness.script = std::move(script->keys);
        p.harness.scripted = true;
        p.setup.firstSeed = script->seed;
        p.setup.startTick = script->startTick.value_or(0);
        scriptClock = script->clock;
        if (script->end) p.harness.maxTicks = script->end;
        recordedFiles = std::move(script->files);
    }
    // The command line wins over the script.
    if (line.seed) p.setup.firstSeed = line.seed;
    p.setup.startTimeOfDay = line.clock    ? *line.clock
                             : scriptClock ? *scriptClock
                                           : localTimeOfDay();
    p.harness.recordFile = line.record;
    p.harness.traceFile = line.trace;
    p.harness.shots = line.shots;
    p.harness.writeShot = writeIndexedPng;
    if (line.maxTicks) p.harness.maxTicks = line.maxTicks;
    p.clips = line.clips;

    if (watched.empty()) {
        if (line.userData) {
            std::string warning;
            p.runsKept = readRunsKept(kRunsSettingsFile, warning);
            if (!warning.empty()) printError(warning);
        }
        return play(line, displayHere(line), std::move(p), watched);
    }

    // A replay plays in a folder of its own with the files as they were when the
    // recording began: it never writes the player's records or settings.
    p.harness.endAfterScript = true;
    std::string fallback =
        fromRuns || line.userData ? std::filesystem::current_path().string() : startFolder;
    if (fromRuns) {
        std::string error;
        std::optional<std::string> folder =
            userDataFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), error);
        if (folder) fallback = *folder;
    }
    std::vector<RecordedFile> files = filesForReplay(recordedFiles, fallback);
    const Display display = displayHere(line);
    ReplayFolder folder;
    std::string error;
    if (!folder.enter(files, error)) {
        printError(error);
        return 1;
    }
    if (!line.clipBest.empty()) {
        std::optional<ClipRequest> clip =
            bestRunClip(p, line.clipBest, p.clips.back().file, line.tail, error);
        if (!clip || !folder.refill(files, error)) {
            printError("--clip-best: " + error);
            return 1;
        }
        p.clips.back() = *clip;
    }
    std::string name = std::filesystem::path(watched).filename().string();
    return play(line, display, std::move(p), name);
}
