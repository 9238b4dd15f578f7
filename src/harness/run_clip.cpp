/*
 * Turns a recording's text into GIF bytes by playing it again. The parsed script supplies the data
 * files, the machine's clock, seed and tick, and the keys. The clip recorder writes its GIF into
 * the scratch folder while the program runs, and the bytes are read back from there once the
 * machine is gone.
 */
#include "harness/run_clip.h"

#include <filesystem>
#include <utility>

#include "game/program.h"
#include "harness/clip.h"
#include "harness/key_script.h"
#include "harness/recorder.h"
#include "harness/replay_folder.h"
#include "machine/files.h"

std::optional<std::string> clipOfRun(const std::string& recording, const std::string& tail,
                                     int64_t from, int64_t to, std::unique_ptr<Backend> backend,
                                     std::string& error) {
    std::optional<KeyScript> script = parseKeyScript(recording, "the run", error);
    if (!script) return std::nullopt;
    // Declared outside the block below, so the folder outlives the machine and the recorders and
    // still exists when the GIF is read; its destructor deletes it.
    ReplayFolder folder;
    if (!folder.enter(script->files, error)) return std::nullopt;
    MachineSetup setup;
    setup.startTimeOfDay = script->clock.value_or(0);
    setup.firstSeed = script->seed;
    setup.startTick = script->startTick.value_or(0);
    RecorderSetup harness;
    harness.script = std::move(script->keys);
    harness.scripted = true;
    harness.maxTicks = script->end;
    const std::string file = (std::filesystem::path(folder.path()) / "clip.gif").string();
    std::optional<std::string> gif;
    {
        Recorder recorder(std::move(harness), setup);
        ClipRecorder clip(ClipRequest{{from, false, ""}, {to, false, ""}, file}, recorder,
                          recorder);
        Machine machine(std::move(backend), setup);
        recorder.attach(machine, &clip);
        try {
            runProgram(machine, tail, &clip);
        } catch (const ProgramEnd&) {
            // The recording's end: the replay stops where the run is now.
        }
        // Still inside the block, because finishing the clip needs the live machine.
        if (!clip.finish(machine)) {
            error = "the replay of the run drew no clip";
            return std::nullopt;
        }
    }
    gif = readWholeFile(file, error);
    return gif;
}
