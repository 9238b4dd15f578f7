#include "harness/run_clip.h"

#include <utility>

#include "game/program.h"
#include "harness/clip.h"
#include "harness/key_script.h"
#include "harness/recorded_files.h"
#include "harness/recorder.h"

std::optional<std::string> clipOfRun(const std::string& recording, const std::string& tail,
                                     int64_t from, int64_t to, std::unique_ptr<Backend> backend,
                                     std::string& error) {
    std::optional<KeyScript> script = parseKeyScript(recording, "the run", error);
    if (!script) return std::nullopt;
    ScriptReplay replay = replayOf(*script);
    const MachineSetup& setup = replay.machine;
    RecorderSetup& harness = replay.harness;
    Recorder recorder(std::move(harness), setup);
    ClipRequest request{{from, false, ""}, {to, false, ""}, "the run's clip"};
    // The GIF is kept in memory: the replay creates no file at all.
    request.inMemory = true;
    ClipRecorder clip(std::move(request), recorder, recorder);
    // The run's data files as it began, in memory: the replay touches no file of the game's.
    Machine machine(std::move(backend), setup, memoryFolderOf(script->files));
    recorder.attach(machine, &clip);
    try {
        runProgram(machine, tailFor(*script, tail), &clip);
    } catch (const ProgramEnd&) {
        // The recording's end: the replay stops where the run is now.
    }
    if (!clip.finish(machine)) {
        error = "the replay of the run drew no clip";
        return std::nullopt;
    }
    return clip.gif();
}
