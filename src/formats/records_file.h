// The records file bikehigh.sco as bytes: sixteen quoted lines of coded fields (the high
// score and best trick of each mode) and a check word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "state/game_state.h"

constexpr const char* kRecordsFile = "bikehigh.sco";
// The character code's offset: printable 32..126 stay at or below 255 and never become '"'.
constexpr int kRecordCodeOffset = 77;
// Closes the file, not encoded.
constexpr const char* kRecordsCheckWord = "MOXYLII";

// What the file holds: the two high scores (in tens of points) and the two best tricks.
struct Records {
    int32_t arcadeHighScore = 0;
    int32_t simHighScore = 0;
    BestTrick arcadeBestTrick;
    BestTrick simBestTrick;
};

std::string encodeRecordText(std::string_view text);
std::string decodeRecordText(std::string_view text);

// What stopped a field, or the file, from being read.
enum class RecordProblem {
    none,
    fileEnded,       // the file ends before the field
    quoteNotClosed,  // a quoted field runs to the end of the file
    corrupted,       // a character, a number or a check word the game could never have written
};

// A records file read whole: the records, or the problem and how far the reading got.
struct RecordsReading {
    std::optional<Records> records;
    RecordProblem problem = RecordProblem::none;
    int fieldsRead = 0;
};
RecordsReading readRecordsFile(std::string_view bytes);

// The whole file: the records, then the check word.
std::string recordsFileText(const Records& records);
// The initial file of a fresh install: zeros and empty texts.
std::string freshRecordsFile();

// --- The field reader and the number fields ------------------------------------------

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
