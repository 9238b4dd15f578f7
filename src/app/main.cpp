// moxyl: MOXYL II, in a window or headless.
#include <chrono>
#include <ctime>
#include <memory>

#include "app/command_line.h"
#include "app/data_files.h"
#include "app/user_data.h"
#include "game/program.h"
#include "harness/key_script.h"
#include "harness/recorder.h"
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

std::unique_ptr<Backend> makeBackend(const CommandLine& line, std::string& error) {
    if (line.headless) return makeHeadlessBackend();
#ifdef MOXYL_WINDOW
    WindowOptions options;
    options.fullscreen = line.fullscreen;
    options.scale = line.scale;
    // The window's icon is the desktop's, drawn the same way.
    constexpr int kIconSize = 64;
    options.icon = drawBikeIcon(kIconSize);
    options.iconSize = kIconSize;
    return makeWindowBackend(options, error);
#else
    error = "this build has no window";
    return nullptr;
#endif
}

}  // namespace

int main(int argc, char** argv) {
    ParsedCommandLine parsed = parseCommandLine(argc, argv);
    if (!parsed.line) return parsed.status;
    CommandLine& line = *parsed.line;
    if (line.userData) {
        // Files named on the command line still mean the folder the program started in.
        anchorCommandLineFiles(line);
        std::string error;
        if (!enterUserDataFolder(error)) {
            printError("--user-data: " + error);
            return 1;
        }
    }
    if (line.init) return initDataFiles();

    MachineSetup setup;
    RecorderSetup harness;
    std::optional<double> scriptClock;
    if (!line.script.empty()) {
        std::string error;
        std::optional<KeyScript> script = loadKeyScript(line.script, error);
        if (!script) {
            printError(error);
            return 2;
        }
        harness.script = std::move(script->keys);
        harness.scripted = true;
        setup.firstSeed = script->seed;
        scriptClock = script->clock;
    }
    // The command line wins over the script.
    if (line.seed) setup.firstSeed = line.seed;
    setup.startTimeOfDay = line.clock ? *line.clock : scriptClock ? *scriptClock : localTimeOfDay();
    harness.recordFile = line.record;
    harness.traceFile = line.trace;
    harness.shots = line.shots;
    harness.maxTicks = line.maxTicks;

    std::string error;
    std::unique_ptr<Backend> backend = makeBackend(line, error);
    if (!backend) {
        printError("cannot open a window: " + error +
                   "\nIs there a display? To run without one, use --headless.");
        return 1;
    }
    std::unique_ptr<Recorder> recorder;
    try {
        recorder = std::make_unique<Recorder>(std::move(harness), setup);
    } catch (const ProgramEnd& end) {
        printError(end.reason);
        return end.status;
    }

    Machine machine(std::move(backend), setup);
    recorder->attach(machine);
    return runToEnd(machine, line.tail, recorder.get());
}
