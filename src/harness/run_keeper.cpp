#include "harness/run_keeper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <utility>

#include "formats/text_lines.h"
#include "harness/key_names.h"
#include "harness/recording_head.h"
#include "harness/ride_of_the_day.h"
#include "machine/files.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kRunPrefix = "run-";
constexpr std::string_view kRunSuffix = ".keys";

// The local date and time, as a run's name begins: 20261223-181700 (run-20261223-181700-01.keys).
std::string localStamp() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// The first bytes of a regular file (its first line, for a kept daily run); "" when there
// is none to read. Never waits: a pipe or a device in its place is not opened for reading.
std::string firstBytesOf(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat st {};
    char bytes[64];
    ssize_t n = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? ::read(fd, bytes, sizeof bytes) : 0;
    ::close(fd);
    return n > 0 ? std::string(bytes, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace

const std::vector<std::string>& bestRunNames() {
    static const std::vector<std::string> names{"best-arcade-score", "best-arcade-trick",
                                                "best-sim-score", "best-sim-trick"};
    return names;
}

std::string dailyRunName(int64_t day, int16_t gameMode) {
    return "daily-" + rideDayText(day) + (gameMode == 0 ? "-arcade" : "-sim") +
           std::string(kRunSuffix);
}

bool isDailyRunName(std::string_view name) {
    constexpr std::string_view kDaily = "daily-";
    if (!name.starts_with(kDaily) || name.size() < kDaily.size() + 10) return false;
    std::optional<int64_t> day = parseRideDay(name.substr(kDaily.size(), 10));
    return day && (std::string(name) + std::string(kRunSuffix) == dailyRunName(*day, 0) ||
                   std::string(name) + std::string(kRunSuffix) == dailyRunName(*day, 1));
}

std::optional<int32_t> dailyRunScore(std::string_view text) {
    constexpr std::string_view kMark = "# score ";
    if (!text.starts_with(kMark)) return std::nullopt;
    text.remove_prefix(kMark.size());
    int32_t score = 0;
    auto [stop, ec] = std::from_chars(text.data(), text.data() + text.size(), score);
    if (ec != std::errc() || stop == text.data() + text.size() || *stop != ':') return std::nullopt;
    return score;
}

RunsKept readRunsKept(const std::string& path, std::string& warning) {
    RunsKept kept;
    // A doubt about the setting must never cost recordings: a typo in `keep 500` would
    // otherwise delete hundreds.
    auto doubt = [&](const std::string& cause) {
        warning = cause + "; no recording in runs/ is deleted until it is put right";
        kept.dropOld = false;
        return kept;
    };
    std::string error;
    std::optional<std::string> text = readWholeFile(path, error);
    if (!text) {
        std::error_code ec;
        if (fs::symlink_status(path, ec).type() != fs::file_type::not_found) {
            return doubt(path + ": " + error);
        }
        std::string written = "# How many recordings of whole games runs/ keeps (0 to " +
                              std::to_string(kMostRunsKept) +
                              "); the best runs are kept whatever it says.\nkeep " +
                              std::to_string(kDefaultRunsKept) + "\n";
        if (!saveFileAtomically(path, written, error)) warning = path + ": cannot write: " + error;
        return kept;
    }
    int lineNumber = 0;
    std::optional<int> keep;
    std::string_view rest = *text;
    while (!rest.empty()) {
        ++lineNumber;
        std::string_view line = takeLine(rest);
        if (line.empty()) continue;
        std::string_view value = line.starts_with("keep ") ? trimBlanks(line.substr(5)) : "";
        int n = -1;
        auto [stop, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
        const std::string where = path + ":" + std::to_string(lineNumber) + ": ";
        if (value.empty() || ec != std::errc() || stop != value.data() + value.size() || n < 0 ||
            n > kMostRunsKept) {
            return doubt(where + "expected 'keep N' (N from 0 to " + std::to_string(kMostRunsKept) +
                         "), found '" + std::string(line) + "'");
        }
        if (keep && *keep != n) {
            return doubt(where + "a second 'keep' (" + std::to_string(n) + ") after 'keep " +
                         std::to_string(*keep) + "'");
        }
        keep = n;
    }
    if (keep) kept.keep = *keep;
    return kept;
}

// A folder that cannot be listed yields an empty list. The best runs lack the run- prefix, so they
// are left out and are not dropped as old.
std::vector<std::string> keptRuns(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
        std::string name = e.path().filename().string();
        if (name.starts_with(kRunPrefix) && name.ends_with(kRunSuffix) && e.is_regular_file(ec)) {
            names.push_back((fs::path(folder) / name).string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

RunKeeper::RunKeeper(Recorder& recorder, const std::string& dataFolder, RunsKept kept,
                     const MachineSetup& setup, std::vector<RecordedFile> files, RunStorage storage)
    : WatcherInFront(recorder, recorder),
      recorder_(recorder),
      dataFolder_(dataFolder),
      folder_((fs::path(dataFolder) / kRunsFolder).string()),
      kept_(kept),
      setup_(setup),
      storage_(std::move(storage)) {
    start_.tick = setup.startTick;
    start_.files = std::move(files);
    if (::mkdir(folder_.c_str(), 0700) != 0 && errno != EEXIST) {
        warn(folder_ + ": cannot create the folder: " + std::strerror(errno));
        return;
    }
    changed(folder_);
    if (kept_.keep > 0) openRecording();
    if (kept_.dropOld) dropOldRuns();
}

RunKeeper::~RunKeeper() = default;

void RunKeeper::openRecording() {
    std::string header = recordingHead({firstSeedOf(setup_), setup_.startTimeOfDay,
                                        recorder_.master(), setup_.startTick, &start_.files,
                                        setup_.rideDay});
    std::string stamp = localStamp();
    // A number within the second, two digits so that the names still sort by time.
    std::string error;
    for (int n = 1; n < 100 && !out_.isOpen(); ++n) {
        std::string name = std::string(kRunPrefix) + stamp + (n < 10 ? "-0" : "-") +
                           std::to_string(n) + std::string(kRunSuffix);
        file_ = (fs::path(folder_) / name).string();
        bool taken = false;
        // The file appears with its first lines: never empty, so never a run without a seed.
        if (!out_.create(file_, header, error, taken) && !taken) break;
        if (out_.isOpen() && storage_.claim &&
            !storage_.claim(fs::path(file_).lexically_relative(dataFolder_).string())) {
            // Taken where the runs are kept, by another program sharing them.
            std::string ignored;
            out_.close(ignored);
            ::unlink(file_.c_str());
            error = std::strerror(EEXIST);
        }
    }
    if (!out_.isOpen()) {
        warn(file_ + ": cannot write the recording: " + error);
        file_.clear();
        return;
    }
    changed(file_);
}

void RunKeeper::dropOldRuns() {
    std::vector<std::string> runs = keptRuns(folder_);
    // This program's own recording counts among those kept.
    std::size_t keep = static_cast<std::size_t>(kept_.keep);
    for (std::size_t i = 0; i + keep < runs.size(); ++i) {
        if (runs[i] == file_) continue;
        std::error_code ec;
        if (fs::remove(runs[i], ec)) changed(runs[i]);
    }
}

void RunKeeper::write(const std::string& text) {
    if (!out_.isOpen()) return;
    std::string error;
    // Closing after a failure makes later writes return at the test above, so recording stops at
    // the first line that could not be written.
    if (!out_.write(text, error)) {
        warn(file_ + ": cannot write the recording: " + error);
        std::string ignored;
        out_.close(ignored);
    }
}

void RunKeeper::sync() {
    std::string error;
    if (!out_.sync(error)) warn(file_ + ": cannot write the recording: " + error);
}

void RunKeeper::changed(const std::string& path) {
    if (storage_.changed) storage_.changed(fs::path(path).lexically_relative(dataFolder_).string());
}

void RunKeeper::warn(const std::string& message) {
    // Once: a full disk should not fill the terminal as well.
    if (warned_) return;
    warned_ = true;
    printError(message + " (the game plays on)");
}

void RunKeeper::attach(Machine& m) {
    recorder_.attach(m, this);
}

void RunKeeper::keyEntered(const Machine& m, const std::string& key) {
    WatcherInFront::keyEntered(m, key);
    // As the recorder writes it: a key that entered at the start of a pass by its pass.
    write(keyLine(enteringPassKeys_, enteringPassKeys_ ? pass_ : m.tick(), key));
    // Passes are counted from the run's start, ticks are not: after 120 earlier passes, a key in
    // pass 125 is written as pass 125 in the recording and as pass 5 here. Ticks stay absolute
    // because the cut recording states its starting tick when that is not 0.
    runLines_ +=
        keyLine(enteringPassKeys_, enteringPassKeys_ ? pass_ - start_.passesBefore : m.tick(), key);
}

void RunKeeper::keyEnteredAt(int64_t tick, const std::string& key) {
    write(keyLine(false, tick, key));
    runLines_ += keyLine(false, tick, key);
}

void RunKeeper::passBegun(Machine& m) {
    ++pass_;
    // Keys that enter during the forwarded call come back through keyEntered, which reads this
    // flag. pass_ is already raised, so they carry the new pass's number.
    enteringPassKeys_ = true;
    WatcherInFront::passBegun(m);
    enteringPassKeys_ = false;
}

std::string RunKeeper::runSoFarAt(int64_t tick, uint64_t seed) const {
    // The run alone: its seed, the clock, the code word's effect, the tick it began at,
    // the files as they were then, the keys still waiting in the buffer, its own keys, and its end.
    std::string text = recordingHead({seed, setup_.startTimeOfDay, recorder_.master(),
                                      start_.tick, &start_.files, setup_.rideDay});
    for (const std::string& key : start_.bufferedKeys) text += keyLine(false, start_.tick, key);
    text += runLines_;
    // One retrace past now: at a restart the replay's trace holds the run's last pass.
    text += endLine(tick + 1);
    return text;
}

void RunKeeper::keepBestRun(const std::string& name, int64_t tick, uint64_t seed) {
    std::string path = (fs::path(folder_) / (name + ".keys")).string();
    std::string error;
    // As private as the recordings beside it: runs/ is its owner's alone.
    if (!savePrivateFileAtomically(path, runSoFarAt(tick, seed), error)) {
        warn(path + ": cannot keep the best run: " + error);
        return;
    }
    changed(path);
}

void RunKeeper::recordSaved(const Machine& m, const RecordSaved& saved) {
    WatcherInFront::recordSaved(m, saved);
    recordSavedAt(saved);
}

void RunKeeper::recordSavedAt(const RecordSaved& saved) {
    // A record another copy of the game bettered meanwhile, or one that stayed as it was
    // (a score that only equals the high score), keeps no run.
    if (!saved.thisGames || !saved.raised) return;
    std::string name = std::string("best-") + (saved.gameMode == 0 ? "arcade" : "sim") +
                       (saved.kind == RecordKind::highScore ? "-score" : "-trick");
    if (std::find(bestRuns_.begin(), bestRuns_.end(), name) == bestRuns_.end()) {
        bestRuns_.push_back(std::move(name));
    }
}

void RunKeeper::gameOver(const Machine& m, const GameOver& over) {
    WatcherInFront::gameOver(m, over);
    gameOverAt(over);
}

void RunKeeper::gameOverAt(const GameOver& over) {
    if (setup_.rideDay) gameOver_ = over;
}

void RunKeeper::keepDailyRun(int64_t tick) {
    const GameOver over = *gameOver_;
    gameOver_.reset();
    const std::string path =
        (fs::path(folder_) / dailyRunName(*setup_.rideDay, over.gameMode)).string();
    // Only a better game replaces the day's kept one (a file that names no score gives way).
    std::optional<int32_t> score = dailyRunScore(firstBytesOf(path));
    if (score && *score >= over.score) return;
    std::string error;
    const std::string text = "# score " + std::to_string(over.score) + ": the best game of the " +
                             (over.gameMode == 0 ? "Arcade" : "Simulation") + " ride of " +
                             rideDayText(*setup_.rideDay) + "\n" +
                             // Every run of the ride is seeded with the day's seed.
                             runSoFarAt(tick, firstSeedOf(setup_));
    if (!savePrivateFileAtomically(path, text, error)) {
        warn(path + ": cannot keep the day's best game: " + error);
        return;
    }
    changed(path);
}

void RunKeeper::passEnded(const GameState& g, const Machine& m, const char* end) {
    WatcherInFront::passEnded(g, m, end);
    if (std::string_view(end) != "restart") return;
    restartAt(m.tick(), m.seed(), dataFilesIn(m.dataFolder()),
              {m.bufferedKeys().begin(), m.bufferedKeys().end()});
}

void RunKeeper::restartAt(int64_t tick, uint64_t seed, std::vector<RecordedFile> files,
                          std::vector<std::string> bufferedKeys) {
    // The run is over at its last pass: the best runs it set are cut to end here.
    for (const std::string& name : bestRuns_) keepBestRun(name, tick, seed);
    bestRuns_.clear();
    if (gameOver_) keepDailyRun(tick);
    sync();
    if (!file_.empty()) changed(file_);
    // The next run begins here, from the files as the crash screens left them.
    start_.tick = tick;
    start_.passesBefore = pass_;
    start_.files = std::move(files);
    start_.bufferedKeys = std::move(bufferedKeys);
    runLines_.clear();
}

void RunKeeper::finish(const Machine& m) { finishAt(m.tick()); }

void RunKeeper::finishAt(int64_t tick) {
    // A game over the program ended after, before its restart, is as over as any.
    if (gameOver_) keepDailyRun(tick);
    write(endLine(recorder_.endOfRecording(tick)));
    sync();
    std::string ignored;
    out_.close(ignored);
    if (!file_.empty()) changed(file_);
}
