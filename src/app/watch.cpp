/*
 * Prepares a recording for replay: a word from the player becomes a path, the data files it starts
 * from are gathered, and a best run is played once without a screen to learn which ticks its clip
 * spans. The functions share no state and pass results by value, with an error text beside an
 * empty result.
 */
#include "app/watch.h"

#include <algorithm>
#include <filesystem>

#include "game/program.h"
#include "harness/landing_finder.h"
#include "harness/run_keeper.h"
#include "platform/headless_backend.h"

namespace fs = std::filesystem;

std::optional<std::string> findRecording(const std::string& what, const Folders& folders,
                                         bool& fromRuns, std::string& error) {
    fromRuns = false;
    bool named = what == "last";
    for (const std::string& name : bestRunNames()) named = named || what == name;
    // Joining with an absolute `what` drops the start folder, so such a path stands as given;
    // whether the file exists is not checked here.
    if (!named) return (fs::path(folders.start) / what).lexically_normal().string();
    if (!folders.user) {
        error = "there is no user data folder (set HOME, or XDG_DATA_HOME to an absolute path)";
        return std::nullopt;
    }
    fromRuns = true;
    std::string runs = (fs::path(*folders.user) / kRunsFolder).string();
    if (what == "last") {
        std::vector<std::string> kept = keptRuns(runs);
        if (kept.empty()) {
            error =
                runs +
                ": no recording of a game yet (games are recorded when played with --user-data)";
            return std::nullopt;
        }
        return kept.back();
    }
    std::string path = (fs::path(runs) / (what + ".keys")).string();
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        error = path + ": no such best run yet";
        return std::nullopt;
    }
    return path;
}

std::vector<RecordedFile> filesForReplay(const std::vector<RecordedFile>& recorded,
                                         const DataFolder& fallback) {
    std::vector<RecordedFile> files;
    // The names and their order come from recordedFileNames: a recorded file with another name is
    // left out, and a name found on neither side is skipped without an error.
    for (const std::string& name : recordedFileNames()) {
        auto held = std::find_if(recorded.begin(), recorded.end(),
                                 [&name](const RecordedFile& f) { return f.name == name; });
        if (held != recorded.end()) {
            files.push_back(*held);
            continue;
        }
        std::string error;
        std::optional<std::string> bytes = fallback.peek(name, error);
        if (bytes) files.push_back({name, std::move(*bytes)});
    }
    return files;
}

std::optional<ClipRequest> bestRunClip(const Play& p, const std::vector<RecordedFile>& files,
                                       const std::string& best, const std::string& file,
                                       std::string& error) {
    constexpr int64_t kClipTicks = 5 * 60;
    RecorderSetup harness = p.harness;
    // This play only searches for the landing, so the copied setup drops its recording, trace and
    // shot outputs and those of `p` are left alone.
    harness.recordFile.clear();
    harness.traceFile.clear();
    harness.shots.clear();
    Recorder recorder(std::move(harness), p.setup);
    LandingFinder finder(recorder, best.ends_with("-trick"));
    Machine machine(makeHeadlessBackend(), p.setup, memoryFolderOf(files));
    recorder.attach(machine);
    int status = runToEnd(machine, p.tail, &finder);
    if (status != 0 || !finder.landingTick()) {
        error = "the recording does not reach the landing of its record";
        return std::nullopt;
    }
    int64_t to = *finder.landingTick();
    // The first picture of a replay is presented at the retrace after its first tick.
    int64_t from = std::max(p.setup.startTick + 1, to - kClipTicks + 1);
    return ClipRequest{{from, false, ""}, {to, false, ""}, file};
}
