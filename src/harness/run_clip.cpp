#include "harness/run_clip.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "game/program.h"
#include "harness/clip.h"
#include "harness/key_script.h"
#include "harness/recorded_files.h"
#include "harness/recorder.h"
#include "machine/files.h"

namespace {

// Far more than five seconds of any picture the game draws.
constexpr std::size_t kLargestRunClip = 64u << 20;

}  // namespace

std::optional<std::string> clipOfRun(const std::string& recording, const std::string& tail,
                                     int64_t from, int64_t to, std::unique_ptr<Backend> backend,
                                     std::string& error) {
    std::optional<KeyScript> script = parseKeyScript(recording, "the run", error);
    if (!script) return std::nullopt;
    ScriptReplay replay = replayOf(*script);
    const MachineSetup& setup = replay.machine;
    RecorderSetup& harness = replay.harness;
    // The GIF goes through a file of its own in the system's temporary folder.
    std::string file = (std::filesystem::temp_directory_path() / "moxyl-run-clip-XXXXXX").string();
    const int fd = ::mkstemp(file.data());
    if (fd < 0) {
        error = file + ": cannot make the clip's file: " + std::strerror(errno);
        return std::nullopt;
    }
    ::close(fd);
    const std::string gifFile = file + ".gif";
    std::optional<std::string> gif;
    {
        Recorder recorder(std::move(harness), setup);
        ClipRecorder clip(ClipRequest{{from, false, ""}, {to, false, ""}, gifFile}, recorder,
                          recorder);
        // The run's data files as it began, in memory: the replay touches no file of the game's.
        Machine machine(std::move(backend), setup, memoryFolderOf(script->files));
        recorder.attach(machine, &clip);
        try {
            runProgram(machine, tailFor(*script, tail), &clip);
        } catch (const ProgramEnd&) {
            // The recording's end: the replay stops where the run is now.
        }
        if (clip.finish(machine)) {
            gif = readWholeFile(gifFile, error, kLargestRunClip);
        } else {
            error = "the replay of the run drew no clip";
        }
    }
    ::unlink(file.c_str());
    ::unlink(gifFile.c_str());
    return gif;
}
