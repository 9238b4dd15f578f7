// Every game recorded: with the user data folder, each program run writes its
// recording into runs/ as it plays, keeps the last few, and keeps the run that set
// a new high score or best trick of its mode as runs/best-<mode>-<record>.keys, cut
// so that it replays that run alone.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/pass_watcher.h"
#include "harness/output_file.h"
#include "harness/recorded_files.h"
#include "harness/recorder.h"
#include "harness/watcher_in_front.h"
#include "machine/machine.h"

constexpr const char* kRunsFolder = "runs";
// The setting beside the data files: how many recordings runs/ keeps.
constexpr const char* kRunsSettingsFile = "runs.txt";
constexpr int kDefaultRunsKept = 20;
constexpr int kMostRunsKept = 10000;

// The kept best runs, by the name --watch and --clip-best know them by.
const std::vector<std::string>& bestRunNames();

// The name in runs/ of the best game of a ride of the day in a mode (0 Arcade, 1
// Simulation): daily-YYYY-MM-DD-arcade.keys, daily-YYYY-MM-DD-sim.keys.
std::string dailyRunName(int64_t day, int16_t gameMode);
// True for such a name without its .keys: daily-2027-01-04-arcade, daily-2027-01-04-sim.
bool isDailyRunName(std::string_view name);
// The score a kept daily run says it reached (its first line, `# score N: ...`), or nullopt.
std::optional<int32_t> dailyRunScore(std::string_view text);

// How many recordings runs/ keeps, as runs.txt says.
struct RunsKept {
    int keep = kDefaultRunsKept;
    // False when runs.txt could not be trusted: recordings are still made, none is deleted.
    bool dropOld = true;
};

// runs.txt: `keep N` (0..10000), '#' comments. Missing: the default, and the file is
// written with it so the player finds the setting. Anything else that is not plainly
// such a file (a line of another form, a number out of range, a file that cannot be
// read): nothing is dropped, and `warning` names the file, the line and the cause.
RunsKept readRunsKept(const std::string& path, std::string& warning);

// The recordings of runs/, oldest first (their names sort by the time they began).
std::vector<std::string> keptRuns(const std::string& folder);

// Where a program keeps its runs beyond its folder: a browser keeps each file in its
// storage, shared by the page's tabs. The PC program needs neither.
struct RunStorage {
    // A new recording's name must be free there too (another tab may hold it): false
    // when it is taken, and the next name is tried.
    std::function<bool(const std::string& path)> claim;
    // A file or folder of runs was written or removed: keep it as it now is.
    std::function<void(const std::string& path)> changed;
};

class RunKeeper final : public WatcherInFront {
public:
    // Starts this program's recording in runs/ of the data folder `dataFolder` (on disk)
    // and drops the oldest beyond `kept` (keep 0: no recording of every run, the best runs
    // are still kept). `files`: the data files as the program starts. Problems are
    // warnings: the game plays on. The storage hears of paths within `dataFolder`.
    RunKeeper(Recorder& recorder, const std::string& dataFolder, RunsKept kept,
              const MachineSetup& setup, std::vector<RecordedFile> files, RunStorage storage = {});
    ~RunKeeper() override;
    RunKeeper(const RunKeeper&) = delete;
    RunKeeper& operator=(const RunKeeper&) = delete;

    // Watches `m` in front of the recorder, which sees everything as before.
    void attach(Machine& m);
    // The program has ended: writes the last lines and the end.
    void finish(const Machine& m);
    // This program's recording ("" when none could be made).
    const std::string& file() const { return file_; }
    // The run under way, cut as a best run is kept, its end one retrace past now: a
    // replay of it plays to this moment.
    std::string runSoFar(const Machine& m) const { return runSoFarAt(m.tick(), m.seed()); }
    // The tick the run under way began at.
    int64_t runStartTick() const { return start_.tick; }

    void keyEntered(const Machine& m, const std::string& key) override;
    void passBegun(Machine& m) override;
    void passEnded(const GameState& g, const Machine& m, const char* end) override;
    // A record this game set and saved marks the run to keep as that record's best run.
    void recordSaved(const Machine& m, const RecordSaved& saved) override;
    // In a ride of the day, a game over marks the run to keep as the day's best game of its
    // mode, if it beats the one kept.
    void gameOver(const Machine& m, const GameOver& over) override;

    // The same moments for a keeper whose machine runs elsewhere (the page's keeper is a
    // module of its own that is told of them), each with what it reads of the machine then:
    // a player's key taken at retrace `tick`; a record saved; a restart at `tick`, with
    // the seed of the run that ended, the data files as the crash screens left them and
    // the keys still waiting in the buffer; the program's end at `tick`; the run under
    // way at `tick`, whose seed is `seed`.
    void keyEnteredAt(int64_t tick, const std::string& key);
    void recordSavedAt(const RecordSaved& saved);
    void gameOverAt(const GameOver& over);
    void restartAt(int64_t tick, uint64_t seed, std::vector<RecordedFile> files,
                   std::vector<std::string> bufferedKeys);
    void finishAt(int64_t tick);
    std::string runSoFarAt(int64_t tick, uint64_t seed) const;

private:
    // How the run under way began: what a recording of it alone must start from.
    struct RunStart {
        int64_t tick = 0;
        int64_t passesBefore = 0;
        std::vector<RecordedFile> files;
        std::vector<std::string> bufferedKeys;
    };

    void openRecording();
    void dropOldRuns();
    void write(const std::string& text);
    void sync();
    void keepBestRun(const std::string& name, int64_t tick, uint64_t seed);
    void keepDailyRun(int64_t tick);
    void changed(const std::string& path);
    void warn(const std::string& message);

    Recorder& recorder_;
    std::string dataFolder_;
    std::string folder_;  // runs/ in it
    RunsKept kept_;
    MachineSetup setup_;
    RunStorage storage_;
    std::string file_;
    OutputFile out_;  // this program's recording
    bool warned_ = false;
    bool enteringPassKeys_ = false;
    int64_t pass_ = 0;
    RunStart start_;
    std::string runLines_;  // the keys of the run under way, as a cut recording holds them
    std::vector<std::string> bestRuns_;  // the best runs the run under way has set
    std::optional<GameOver> gameOver_;   // the run under way is over, in a ride of the day
};
