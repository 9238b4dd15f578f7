#include "harness/run_clip.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "game/program.h"
#include "harness/clip.h"
#include "harness/key_script.h"
#include "harness/recorder.h"
#include "machine/files.h"

namespace fs = std::filesystem;

namespace {

// The replay's folder, made the current folder while it plays; the folder the program
// plays in is the current one again afterwards, whatever happened.
class ScratchFolder {
public:
    ~ScratchFolder() {
        std::error_code ec;
        if (!back_.empty()) fs::current_path(back_, ec);
        if (!path_.empty()) fs::remove_all(path_, ec);
    }

    bool enter(std::string& error) {
        std::error_code ec;
        back_ = fs::current_path(ec);
        if (ec) {
            error = "cannot tell the current folder: " + ec.message();
            return false;
        }
        std::string name = (fs::temp_directory_path(ec) / "moxyl-clip-XXXXXX").string();
        if (ec || ::mkdtemp(name.data()) == nullptr) {
            error = "cannot make a scratch folder: " + std::string(std::strerror(errno));
            return false;
        }
        path_ = name;
        fs::current_path(path_, ec);
        if (ec) {
            error = path_.string() + ": " + ec.message();
            return false;
        }
        return true;
    }

    const fs::path& path() const { return path_; }

private:
    fs::path back_, path_;
};

}  // namespace

std::optional<std::string> clipOfRun(const std::string& recording, const std::string& tail,
                                     int64_t from, int64_t to, std::unique_ptr<Backend> backend,
                                     std::string& error) {
    std::optional<KeyScript> script = parseKeyScript(recording, "the run", error);
    if (!script) return std::nullopt;
    ScratchFolder folder;
    if (!folder.enter(error)) return std::nullopt;
    for (const RecordedFile& f : script->files) {
        if (!saveFileAtomically(f.name, f.bytes, error)) {
            error = f.name + ": " + error;
            return std::nullopt;
        }
    }
    MachineSetup setup;
    setup.startTimeOfDay = script->clock.value_or(0);
    setup.firstSeed = script->seed;
    setup.startTick = script->startTick.value_or(0);
    RecorderSetup harness;
    harness.script = std::move(script->keys);
    harness.scripted = true;
    harness.maxTicks = script->end;
    const std::string file = (folder.path() / "clip.gif").string();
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
        if (!clip.finish(machine)) {
            error = "the replay of the run drew no clip";
            return std::nullopt;
        }
    }
    gif = readWholeFile(file, error);
    return gif;
}
