// The records file bikehigh.sco: sixteen quoted lines of coded fields and a check word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "machine/machine.h"
#include "state/game_state.h"

constexpr const char* kRecordsFile = "bikehigh.sco";
// The character code's offset: printable 32..126 stay at or below 255 and never become '"'.
constexpr int kRecordCodeOffset = 77;
// Closes the file, not encoded.
constexpr const char* kRecordsCheckWord = "MOXYLII";
// Shown on the text screen when the check fails (two blanks after the first full stop).
constexpr const char* kRecordsCorruptedMessage =
    "Sorry, game file has been corrupted.  Please obtain another copy.";

std::string encodeRecordText(std::string_view text);
std::string decodeRecordText(std::string_view text);

// Reads bikehigh.sco into the record fields; ends the program on a missing,
// short or corrupted file.
void loadRecords(GameState& g, Machine& m);
// Rewrites bikehigh.sco whole: the two high scores given, the rest from g.
void saveRecords(GameState& g, Machine& m, int32_t arcadeHigh, int32_t simHigh);
// The initial file of a fresh install: zeros and empty texts.
std::string freshRecordsFile();

// --- The field reader and the number fields, shared by loading and saving ----

// What stopped a field from being read.
enum class RecordProblem {
    none,
    fileEnded,       // the file ends before the field
    quoteNotClosed,  // a quoted field runs to the end of the file
    corrupted,       // a character or a number the game could never have written
};

// Walks through the bytes of a records file, one field at a time.
struct RecordReader {
    std::string_view bytes;
    std::size_t pos = 0;
    int fieldsRead = 0;
    RecordProblem problem = RecordProblem::none;
};

// One field as it stands in the file: blanks before it skipped; a quoted field
// runs to the next quote and the line end behind it is passed over; an unquoted
// one runs to the next comma or line end. nullopt with r.problem set.
std::optional<std::string> readRecordField(RecordReader& r);

// A number field, read as the game reads it and once more exactly.
struct RecordNumber {
    float value = 0;   // the game's reading, through single precision
    double exact = 0;  // the same decimal in double precision, to test whether it fits its field
};
// Reads the next field, decodes it and reads it as a decimal number (a text
// without a number reads as 0). nullopt with r.problem set.
std::optional<RecordNumber> readRecordNumber(RecordReader& r);
// Appends one line: the value's signed decimal text, coded and quoted, then CR LF.
void writeRecordNumber(std::string& out, int32_t value);
