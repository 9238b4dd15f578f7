#include "screens/records.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

namespace {

[[noreturn]] void reportCorrupted(Machine& m) {
    m.restoreTextMode();
    m.printLine(kRecordsCorruptedMessage);
    throw ProgramEnd{1, ""};
}

// A records file that cannot be used: nothing to read, or too little.
[[noreturn]] void reportUnusable(Machine& m, const RecordsReading& r) {
    if (r.problem == RecordProblem::corrupted) reportCorrupted(m);
    std::string file = m.dataFolder().shown(kRecordsFile);
    std::string cause =
        r.problem == RecordProblem::quoteNotClosed
            ? "field " + std::to_string(r.fieldsRead + 1) + " opens a quote that is never closed"
            : "it ends before all sixteen fields are read (" + std::to_string(r.fieldsRead) +
                  " found)";
    m.fail(file + ": the records file is unusable: " + cause + ". Move it aside; `moxyl --init` " +
           "then creates a fresh one.");
}

// The better of two best tricks: the one with more points; on a tie the one already kept.
BestTrick betterTrick(const BestTrick& kept, const BestTrick& offered) {
    return kept.score < offered.score ? offered : kept;
}

}  // namespace

void loadRecords(GameState& g, Machine& m) {
    std::string error;
    std::optional<std::string> bytes = m.readFile(kRecordsFile, error);
    // Mend: Named data file errors.
    if (!bytes) {
        m.fail(m.dataFolder().shown(kRecordsFile) + ": cannot read the records file: " + error +
               ". `moxyl --init` creates a fresh one when it is missing.");
    }
    // Read whole first, so that g holds either the whole file or its old records.
    RecordsReading reading = readRecordsFile(*bytes);
    if (!reading.records) reportUnusable(m, reading);
    g.arcadeHighScore = reading.records->arcadeHighScore;
    g.simHighScore = reading.records->simHighScore;
    g.arcadeBestTrick = std::move(reading.records->arcadeBestTrick);
    g.simBestTrick = std::move(reading.records->simBestTrick);
}

Records asFiled(const Records& records) {
    // Every field the game writes reads back; the landing comes back rounded.
    return *readRecordsFile(recordsFileText(records)).records;
}

Records recordsToSave(const Records& ours, const std::optional<Records>& inFile,
                      const std::optional<Records>& seen) {
    if (!inFile || !seen) return ours;
    // Mend: Records merged at save.
    // The old game wrote what it had loaded at its start, so a record another copy saved
    // meanwhile was lost; a record changed in the file since is now kept, or bettered.
    const Records mine = asFiled(ours);
    Records rec = ours;
    auto merge = [&](auto field, auto better) {
        const bool theirsChanged = (*inFile).*field != (*seen).*field;
        const bool oursChanged = mine.*field != (*seen).*field;
        if (!theirsChanged) return;
        rec.*field = oursChanged ? better((*inFile).*field, ours.*field) : (*inFile).*field;
    };
    auto higher = [](int32_t kept, int32_t offered) { return std::max(kept, offered); };
    merge(&Records::arcadeHighScore, higher);
    merge(&Records::simHighScore, higher);
    merge(&Records::arcadeBestTrick, betterTrick);
    merge(&Records::simBestTrick, betterTrick);
    return rec;
}

std::optional<RecordsSave> saveRecords(GameState& g, Machine& m, int32_t arcadeHigh,
                                       int32_t simHigh) {
    std::string error;
    const DataFolder& folder = m.dataFolder();
    // What this program last read or saved, and the file as it is now: a file that cannot
    // be read now is written over as the old game did.
    std::optional<std::string> seenBytes = folder.lastSeen(kRecordsFile);
    std::optional<Records> seen = seenBytes ? readRecordsFile(*seenBytes).records : std::nullopt;
    std::optional<std::string> now = m.readFile(kRecordsFile, error);
    RecordsSave save;
    save.before = now ? readRecordsFile(*now).records : std::nullopt;
    save.written = recordsToSave(Records{arcadeHigh, simHigh, g.arcadeBestTrick, g.simBestTrick},
                                 save.before, seen);
    // Mend: Reported save failures.
    // A failed save leaves the old file whole; the player hears of it and plays on.
    if (!m.saveFile(kRecordsFile, recordsFileText(save.written), error)) {
        printError(folder.shown(kRecordsFile) + ": could not save the records: " + error +
                   " (the old file is kept)");
        return std::nullopt;
    }
    return save;
}
