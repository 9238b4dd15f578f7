// The records in play: loaded from bikehigh.sco at every start, saved by the record
// screens. The file's format is formats/records_file.h.
#pragma once

#include <cstdint>

#include "formats/records_file.h"
#include "machine/machine.h"
#include "state/game_events.h"
#include "state/game_state.h"

// Shown on the text screen when the check fails (two blanks after the first full stop).
constexpr const char* kRecordsCorruptedMessage =
    "Sorry, game file has been corrupted.  Please obtain another copy.";

// Reads bikehigh.sco into the record fields; ends the program on a missing,
// short or corrupted file.
void loadRecords(GameState& g, Machine& m);

// The records a save writes, record by record (each high score, each best trick): this
// run's (`ours`: the high scores it passes, the best tricks it holds) where no other copy
// of the game changed that record in the file since this program last read or saved it
// (`seen`); the file's where this run did not change it; and where both did, the better
// of the two (the higher score; the best trick with more points, the file's on a tie).
// Without a readable file, or a file this program never read, this run's whole.
Records recordsToSave(const Records& ours, const std::optional<Records>& inFile,
                      const std::optional<Records>& seen);

// What a save found and wrote.
struct RecordsSave {
    std::optional<Records> before;  // the file as it stood just before, if it could be read
    Records written;
};

// Rewrites bikehigh.sco whole: the two high scores given and the best tricks of g, merged
// with the file as it is now (recordsToSave). nullopt when the save failed (reported on
// standard error; the old file is kept).
std::optional<RecordsSave> saveRecords(GameState& g, Machine& m, int32_t arcadeHigh,
                                       int32_t simHigh);
// `records` as the file holds them: what a load of the saved file gives.
Records asFiled(const Records& records);
