#include "harness/run_keeper.h"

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

#include "harness/key_names.h"
#include "machine/files.h"
#include "screens/records.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kRunPrefix = "run-";
constexpr std::string_view kRunSuffix = ".keys";

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

// The sixteen fields of a records file as they stand; nullopt when it cannot be read.
std::optional<std::vector<std::string>> recordFields(std::string_view bytes) {
    RecordReader r{bytes};
    std::vector<std::string> fields;
    for (int i = 0; i < 16; ++i) {
        std::optional<std::string> field = readRecordField(r);
        if (!field) return std::nullopt;
        fields.push_back(std::move(*field));
    }
    return fields;
}

// The local date and time, as a run's name begins: 20261223-181700 (run-20261223-181700-01.keys).
std::string localStamp() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

}  // namespace

const std::vector<std::string>& bestRunNames() {
    static const std::vector<std::string> names{"best-arcade-score", "best-arcade-trick",
                                                "best-sim-score", "best-sim-trick"};
    return names;
}

int readRunsKept(const std::string& path, std::string& warning) {
    std::string error;
    std::optional<std::string> text = readWholeFile(path, error);
    if (!text) {
        std::error_code ec;
        if (!fs::exists(path, ec)) {
            std::string written = "# How many recordings of whole games runs/ keeps (0 to " +
                                  std::to_string(kMostRunsKept) +
                                  "); the best runs are kept whatever it says.\nkeep " +
                                  std::to_string(kDefaultRunsKept) + "\n";
            if (!saveFileAtomically(path, written, error)) {
                warning = path + ": cannot write: " + error;
            }
        } else {
            warning = path + ": " + error + "; keeping " + std::to_string(kDefaultRunsKept);
        }
        return kDefaultRunsKept;
    }
    int keep = kDefaultRunsKept;
    int lineNumber = 0;
    std::string_view rest = *text;
    while (!rest.empty()) {
        ++lineNumber;
        std::size_t end = rest.find('\n');
        std::string_view line = trim(rest.substr(0, end).substr(0, rest.substr(0, end).find('#')));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (line.empty()) continue;
        std::string_view value =
            line.starts_with("keep") ? trim(line.substr(4)) : std::string_view();
        int n = -1;
        auto [stop, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
        if (!line.starts_with("keep ") || ec != std::errc() ||
            stop != value.data() + value.size() || n < 0 || n > kMostRunsKept) {
            warning = path + ":" + std::to_string(lineNumber) + ": expected 'keep N' (0 to " +
                      std::to_string(kMostRunsKept) + "), found '" + std::string(line) +
                      "'; keeping " + std::to_string(kDefaultRunsKept);
            return kDefaultRunsKept;
        }
        keep = n;
    }
    return keep;
}

NewRecords newRecordsBetween(std::string_view before, std::string_view after) {
    NewRecords found;
    std::optional<std::vector<std::string>> old = recordFields(before);
    std::optional<std::vector<std::string>> now = recordFields(after);
    if (!old || !now) return found;
    auto changed = [&](int first, int last) {
        for (int i = first; i <= last; ++i) {
            if ((*old)[i] != (*now)[i]) return true;
        }
        return false;
    };
    // The file's order: the two high scores, the Arcade best trick (fields 3-8),
    // the Simulation best trick (fields 9-15).
    found.arcadeScore = changed(0, 0);
    found.simScore = changed(1, 1);
    found.arcadeTrick = changed(2, 7);
    found.simTrick = changed(8, 14);
    return found;
}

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

RunKeeper::RunKeeper(Recorder& recorder, std::string folder, int keep, const MachineSetup& setup,
                     std::vector<RecordedFile> files, RunStorage storage)
    : WatcherInFront(recorder, recorder),
      recorder_(recorder),
      folder_(std::move(folder)),
      keep_(keep),
      setup_(setup),
      storage_(std::move(storage)) {
    start_.tick = setup.startTick;
    start_.files = std::move(files);
    if (::mkdir(folder_.c_str(), 0700) != 0 && errno != EEXIST) {
        warn(folder_ + ": cannot create the folder: " + std::strerror(errno));
        return;
    }
    changed(folder_);
    if (keep_ > 0) openRecording();
    dropOldRuns();
}

RunKeeper::~RunKeeper() = default;

void RunKeeper::openRecording() {
    std::string stamp = localStamp();
    // A number within the second, two digits so that the names still sort by time.
    std::string error;
    for (int n = 1; n < 100 && !out_.isOpen(); ++n) {
        std::string name = std::string(kRunPrefix) + stamp + (n < 10 ? "-0" : "-") +
                           std::to_string(n) + std::string(kRunSuffix);
        file_ = (fs::path(folder_) / name).string();
        bool taken = false;
        if (!out_.create(file_, error, taken) && !taken) break;
        if (out_.isOpen() && storage_.claim && !storage_.claim(file_)) {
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
    std::string header = seedLine(firstSeedOf(setup_)) + clockLine(setup_.startTimeOfDay);
    if (setup_.startTick != 0) header += tickLine(setup_.startTick);
    for (const RecordedFile& f : start_.files) header += fileLine(f);
    write(header);
    changed(file_);
}

void RunKeeper::dropOldRuns() {
    std::vector<std::string> runs = keptRuns(folder_);
    // This program's own recording counts among those kept.
    std::size_t keep = static_cast<std::size_t>(keep_);
    for (std::size_t i = 0; i + keep < runs.size(); ++i) {
        if (runs[i] == file_) continue;
        std::error_code ec;
        if (fs::remove(runs[i], ec)) changed(runs[i]);
    }
}

void RunKeeper::write(const std::string& text) {
    if (!out_.isOpen()) return;
    std::string error;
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
    if (storage_.changed) storage_.changed(path);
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
    runLines_ +=
        keyLine(enteringPassKeys_, enteringPassKeys_ ? pass_ - start_.passesBefore : m.tick(), key);
}

void RunKeeper::passBegun(Machine& m) {
    ++pass_;
    enteringPassKeys_ = true;
    WatcherInFront::passBegun(m);
    enteringPassKeys_ = false;
}

std::string RunKeeper::recordsAt(const std::vector<RecordedFile>& files) const {
    for (const RecordedFile& f : files) {
        if (f.name == kRecordsFile) return f.bytes;
    }
    return {};
}

std::string RunKeeper::runSoFar(const Machine& m) const {
    // The run alone: its seed, the clock and tick it began at, the files as they were
    // then, the keys still waiting in the buffer, its own keys, and its end.
    std::string text = seedLine(m.seed()) + clockLine(setup_.startTimeOfDay);
    if (start_.tick != 0) text += tickLine(start_.tick);
    for (const RecordedFile& f : start_.files) text += fileLine(f);
    for (const std::string& key : start_.bufferedKeys) text += keyLine(false, start_.tick, key);
    text += runLines_;
    // One retrace past now: at a restart the replay's trace holds the run's last pass.
    text += endLine(m.tick() + 1);
    return text;
}

void RunKeeper::keepBestRun(const std::string& name, const Machine& m) {
    std::string path = (fs::path(folder_) / (name + ".keys")).string();
    std::string error;
    // As private as the recordings beside it: runs/ is its owner's alone.
    if (!savePrivateFileAtomically(path, runSoFar(m), error)) {
        warn(path + ": cannot keep the best run: " + error);
        return;
    }
    changed(path);
}

void RunKeeper::passEnded(const GameState& g, const Machine& m, const char* end) {
    WatcherInFront::passEnded(g, m, end);
    if (std::string_view(end) != "restart") return;
    // The crash screens have saved whatever records the run set.
    std::vector<RecordedFile> now = currentDataFiles();
    NewRecords set = newRecordsBetween(recordsAt(start_.files), recordsAt(now));
    const std::pair<bool, const char*> bests[] = {{set.arcadeScore, "best-arcade-score"},
                                                  {set.arcadeTrick, "best-arcade-trick"},
                                                  {set.simScore, "best-sim-score"},
                                                  {set.simTrick, "best-sim-trick"}};
    for (const auto& [isNew, name] : bests) {
        if (isNew) keepBestRun(name, m);
    }
    sync();
    if (!file_.empty()) changed(file_);
    // The next run begins here, from the files as the crash screens left them.
    start_.tick = m.tick();
    start_.passesBefore = pass_;
    start_.files = std::move(now);
    start_.bufferedKeys.assign(m.bufferedKeys().begin(), m.bufferedKeys().end());
    runLines_.clear();
}

void RunKeeper::finish(const Machine& m) {
    write(endLine(m.tick() + 1));
    sync();
    std::string ignored;
    out_.close(ignored);
    if (!file_.empty()) changed(file_);
}
