// moxyl in a browser page, watching a run: the page (?watch=ID) fetched the run's recording
// from the board and wrote it into the page's memory; its one argument names that file. The
// recording plays read-only, as `moxyl --watch FILE` plays one on a PC: the harness's
// replay, in a copy of the data files it carries held in memory, on the back end of a
// watched run. Nothing is recorded and no file of the player's storage is written. A
// module of its own, loaded in the game's place, so the game's page carries none of this.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "app/watch.h"
#include "game/program.h"
#include "game/startup.h"
#include "harness/key_script.h"
#include "harness/recorder.h"
#include "machine/machine.h"
#include "platform/web_backend.h"

namespace {

int watch(const std::string& file) {
    std::string error;
    std::optional<KeyScript> script = loadKeyScript(file, error);
    if (!script) {
        printError(error);
        return 2;
    }
    ScriptReplay replay = replayOf(*script);
    MachineSetup setup = replay.machine;
    if (!script->clock) setup.startTimeOfDay = webLocalTimeOfDay();
    RecorderSetup harness = std::move(replay.harness);
    const std::string tail = tailFor(*script, "");
    harness.master = isMasterCode(tail);
    // As --watch: the replay ends with the recording, without a word at its end.
    harness.endAfterScript = true;
    harness.quietAtLimit = true;
    // A recording made before recordings held their data files plays on the player's, read
    // and never written.
    const std::vector<RecordedFile> files =
        filesForReplay(script->files, DataFolder::onDisk(webDataFolder(), ""));
    try {
        Recorder recorder(std::move(harness), setup);
        Machine machine(makeWebWatchBackend(), setup, memoryFolderOf(files));
        recorder.attach(machine);
        return recorder.finish(runToEnd(machine, tail, &recorder));
    } catch (const ProgramEnd& end) {
        printError(end.reason);
        return end.status;
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::umask(022);
    int status = 2;
    if (argc == 2) {
        status = watch(argv[1]);
    } else {
        printError("no run to watch");
    }
    std::fflush(stdout);
    webProgramEnded(status);
    return status;
}
