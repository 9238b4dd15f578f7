// The browser page's run keeper, a module of its own (no main: the page calls it) that the
// page loads once the game's first picture is up, so the game's module holds none of it.
// It is the PC's run keeper (harness/run_keeper.cpp) in a folder of its own: the page
// (web/keeper.js) tells it of each moment of the game as it came, in order, with what it
// reads of the machine then, and puts the data files in its folder as they were at each of
// those moments; each file of runs/ it writes the page copies into the game's folder and
// keeps in the browser's storage.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "harness/recorded_files.h"
#include "harness/recorder.h"
#include "harness/run_keeper.h"
#include "machine/data_folder.h"
#include "machine/machine.h"
#include "platform/web_keeper_storage.h"

namespace {

// The keeper's folder; the page copies what it writes into the game's folder of that name.
constexpr const char* kFolder = "/moxyl";

// The clip of a crash: this long before the last picture of play, and on to the moment
// the player asks (the crash screen as it then stands is its last picture).
constexpr int64_t kCrashClipTicks = 5 * 60;

std::string folderPath(const std::string& name) { return std::string(kFolder) + "/" + name; }

// Keeps `name` (a path under the folder) in the browser's storage; once a visit, a refusal
// is told: a full storage should not fill the page with notices.
void keepOrWarn(const std::string& name, bool& warned) {
    std::string error;
    if (!keepRunFile(name, error) && !warned) {
        warned = true;
        printError(name + ": could not be kept in the browser's storage: " + error);
    }
}

// The runs kept in the browser's storage as in the PC's runs/: each file as it changes.
RunStorage browserRunStorage() {
    RunStorage storage;
    storage.claim = [](const std::string& path) { return claimKeptRun(path); };
    storage.changed = [warned = false](const std::string& path) mutable { keepOrWarn(path, warned); };
    return storage;
}

// How many runs the page keeps: runs.txt as on the PC, written with the default when missing.
RunsKept runsKept() {
    const std::string path = folderPath(kRunsSettingsFile);
    const bool had = ::access(path.c_str(), F_OK) == 0;
    std::string warning;
    RunsKept keep = readRunsKept(path, warning);
    if (!warning.empty()) printError(warning);
    bool warned = false;
    if (!had && ::access(path.c_str(), F_OK) == 0) keepOrWarn(kRunsSettingsFile, warned);
    return keep;
}

std::vector<RecordedFile> dataFilesNow() { return dataFilesIn(DataFolder::onDisk(kFolder, "")); }

uint64_t seedOf(const char* text) { return std::strtoull(text, nullptr, 10); }

// A recorder that only names the code word's effect in the recordings it stands behind.
RecorderSetup masterOnly(bool master) {
    RecorderSetup setup;
    setup.master = master;
    return setup;
}

struct Keeper {
    Keeper(const MachineSetup& setup, RunsKept keep, bool master)
        : recorder(masterOnly(master), setup),
          keeper(recorder, kFolder, keep, setup, dataFilesNow(), browserRunStorage()) {}

    Recorder recorder;  // with nothing to do: a run keeper stands in front of one
    RunKeeper keeper;
};

std::unique_ptr<Keeper> kept;
std::string answer;
int64_t clipFrom = 0;

}  // namespace

extern "C" {

// Begins this program's recording; the folder holds the data files as the program began,
// and runs/ and runs.txt as the game's folder holds them.
void moxylKeeperStart(double startTimeOfDay, int master, const char* seed, double rideDay) {
    if (kept) return;
    // The browser's C library starts with every permission masked off, so the files the
    // keeper writes could not be read back to be kept: a PC's mask.
    ::umask(022);
    MachineSetup setup;
    setup.startTimeOfDay = startTimeOfDay;
    if (*seed != 0) setup.firstSeed = seedOf(seed);
    if (rideDay >= 0) setup.rideDay = static_cast<int64_t>(rideDay);
    RunsKept keep = runsKept();
    kept = std::make_unique<Keeper>(setup, keep, master != 0);
}

// A key taken at `tick`: its bytes, as the machine holds them.
void moxylKeeperKey(double tick, const char* key, int size) {
    if (!kept || size <= 0) return;
    kept->keeper.keyEnteredAt(static_cast<int64_t>(tick),
                              std::string(key, static_cast<std::size_t>(size)));
}

// A record saved: a high score (else a best trick) of `gameMode` (0 Arcade, 1 Simulation).
void moxylKeeperRecord(int highScore, int gameMode, int thisGames, int raised) {
    if (!kept) return;
    RecordSaved saved;
    saved.kind = highScore != 0 ? RecordKind::highScore : RecordKind::bestTrick;
    saved.gameMode = static_cast<int16_t>(gameMode);
    saved.thisGames = thisGames != 0;
    saved.raised = raised != 0;
    kept->keeper.recordSavedAt(saved);
}

// A game over: its score as the crash screens judged it, and its mode (a ride of the day
// keeps its best game of each mode).
void moxylKeeperGameOver(int score, int gameMode) {
    if (!kept) return;
    GameOver over;
    over.score = score;
    over.gameMode = static_cast<int16_t>(gameMode);
    kept->keeper.gameOverAt(over);
}

// A restart at `tick`: the ended run's seed (decimal) and the keys left in the buffer,
// each as its length in one byte and then its bytes; the folder holds the data files as
// the crash screens left them.
void moxylKeeperRestart(double tick, const char* seed, const char* keys, int size) {
    if (!kept) return;
    std::vector<std::string> buffered;
    for (int at = 0; at < size;) {
        const int length = static_cast<unsigned char>(keys[at]);
        const int next = at + 1 + length;
        if (length == 0 || next > size) break;
        buffered.emplace_back(keys + at + 1, static_cast<std::size_t>(length));
        at = next;
    }
    kept->keeper.restartAt(static_cast<int64_t>(tick), seedOf(seed), dataFilesNow(),
                           std::move(buffered));
}

// The program ended at `tick`.
void moxylKeeperFinish(double tick) {
    if (!kept) return;
    kept->keeper.finishAt(static_cast<int64_t>(tick));
}

// The run under way, for its clip: the player asked at `tick`, the last picture of play
// was at `crashAt`, and the run's seed is `seed`. moxylKeeperClipFrom then gives the
// clip's first tick. "" when the keeper has not begun.
const char* moxylKeeperClip(double crashAt, double tick, const char* seed) {
    answer.clear();
    if (!kept) return answer.c_str();
    // The first picture of a replay is presented at the retrace after its first tick.
    clipFrom = std::max(kept->keeper.runStartTick() + 1,
                        static_cast<int64_t>(crashAt) - kCrashClipTicks + 1);
    answer = kept->keeper.runSoFarAt(static_cast<int64_t>(tick), seedOf(seed));
    return answer.c_str();
}

double moxylKeeperClipFrom() { return static_cast<double>(clipFrom); }

// This program's recording, as a path under the folder ("" when none could be made).
const char* moxylKeeperRecording() {
    answer.clear();
    if (!kept || kept->keeper.file().empty()) return answer.c_str();
    answer = kept->keeper.file().substr(std::string(kFolder).size() + 1);
    return answer.c_str();
}

}  // extern "C"
