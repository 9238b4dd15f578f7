// moxyl: MOXYL II, in a window or headless.
#include <chrono>
#include <ctime>
#include <iostream>
#include <memory>

#include "game/command_line.h"
#include "game/data_files.h"
#include "game/program.h"
#include "game/user_data.h"
#include "gfx/headless_backend.h"
#include "gfx/key_script.h"
#include "gfx/machine.h"
#ifdef MOXYL_WINDOW
#include "gfx/window_backend.h"
#endif

namespace {

// The local time of day, in seconds since midnight.
double localTimeOfDay() {
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    // The whole seconds lose the part below a second; the difference brings it back. 01:02:03.25
    // gives 3600 + 120 + 3 + 0.25 = 3723.25.
    auto fraction = now - std::chrono::system_clock::from_time_t(seconds);
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
           std::chrono::duration<double>(fraction).count();
}

// Null means failure, with the cause in `error`. Headless is decided first, so it works in a build
// without a window too.
std::unique_ptr<Backend> makeBackend(const CommandLine& line, std::string& error) {
    if (line.headless) return makeHeadlessBackend();
#ifdef MOXYL_WINDOW
    return makeWindowBackend(WindowOptions{line.fullscreen, line.scale}, error);
#else
    error = "this build has no window";
    return nullptr;
#endif
}

}  // namespace

int main(int argc, char** argv) {
    ParsedCommandLine parsed = parseCommandLine(argc, argv);
    // Without a line there is nothing to run, and the parser has already chosen the exit status.
    if (!parsed.line) return parsed.status;
    CommandLine& line = *parsed.line;
    if (line.userData) {
        // Files named on the command line still mean the folder the program started in.
        anchorCommandLineFiles(line);
        std::string error;
        if (!enterUserDataFolder(error)) {
            std::cerr << "moxyl: --user-data: " << error << '\n';
            return 1;
        }
    }
    // This follows the folder change, so --init with --user-data creates the files in that folder;
    // no window is opened.
    if (line.init) return initDataFiles();

    MachineSetup setup;
    if (!line.script.empty()) {
        std::string error;
        std::optional<KeyScript> script = loadKeyScript(line.script, error);
        if (!script) {
            std::cerr << "moxyl: " << error << '\n';
            return 2;
        }
        setup.script = std::move(script->keys);
        // Set even when the script holds no keys: the machine then drops whatever the player
        // types.
        setup.scripted = true;
        setup.firstSeed = script->seed;
        if (script->clock) setup.startTimeOfDay = *script->clock;
        else setup.startTimeOfDay = localTimeOfDay();
    } else {
        setup.startTimeOfDay = localTimeOfDay();
    }
    // The command line wins over the script.
    if (line.seed) setup.firstSeed = line.seed;
    if (line.clock) setup.startTimeOfDay = *line.clock;
    setup.recordFile = line.record;
    setup.traceFile = line.trace;
    setup.shots = line.shots;
    setup.maxTicks = line.maxTicks;

    std::string error;
    std::unique_ptr<Backend> backend = makeBackend(line, error);
    if (!backend) {
        std::cerr << "moxyl: cannot open a window: " << error
                  << "\nIs there a display? To run without one, use --headless.\n";
        return 1;
    }

    // Declared outside the try, so that the handler of the run below can still reach the machine.
    std::unique_ptr<Machine> machine;
    try {
        machine = std::make_unique<Machine>(std::move(backend), std::move(setup));
    } catch (const ProgramEnd& end) {
        // The constructor throws when the recording or trace file cannot be opened. No machine
        // exists then, so there is no text screen to restore first.
        std::cerr << "moxyl: " << end.reason << '\n';
        return end.status;
    }
    try {
        runProgram(*machine, line.tail);
        return 0;
    } catch (const ProgramEnd& end) {
        // The display closes before the reason is printed; a second call does nothing, so an end
        // that already restored the text screen is fine here.
        machine->restoreTextMode();
        // A reason is not always an error: reaching the tick limit gives one with status 0.
        if (!end.reason.empty()) std::cerr << "moxyl: " << end.reason << '\n';
        return end.status;
    }
}
