#include "screens/records.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "state/numbers.h"

namespace {

constexpr char kQuote = '"';
constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr const char* kLineEnd = "\r\n";
// Fraction digits beyond these cannot change a value that any record field holds.
constexpr std::size_t kMaxFractionDigits = 30;

// One line of the file: a field between quotes.
void appendQuotedLine(std::string& out, std::string_view field) {
    out += kQuote;
    out += field;
    out += kQuote;
    out += kLineEnd;
}

// Mend: Strict records fields.
// Every character the game writes into a field is printable (32..126), so its
// coded form lies in this range; anything else was never written by the game.
constexpr int kLowestCoded = 32 + kRecordCodeOffset;
constexpr int kHighestCoded = 126 + kRecordCodeOffset;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Passes over one line end (CR LF, a lone CR or a lone LF), if one stands at pos.
void skipLineEnd(RecordReader& r) {
    if (r.pos < r.bytes.size() && r.bytes[r.pos] == kCr) ++r.pos;
    if (r.pos < r.bytes.size() && r.bytes[r.pos] == kLf) ++r.pos;
}

// The decoded field, or nullopt (and a corrupted reader) when a character is
// one the game could never have written.
std::optional<std::string> decodeField(RecordReader& r, std::string_view coded) {
    for (char c : coded) {
        int code = static_cast<unsigned char>(c);
        if (code < kLowestCoded || code > kHighestCoded) {
            r.problem = RecordProblem::corrupted;
            return std::nullopt;
        }
    }
    return decodeRecordText(coded);
}

// The decimal reading of a decoded number text: leading blanks, an optional
// sign, digits with an optional fraction; reading stops at the first character
// that cannot continue the number, and no number at all reads as 0.
RecordNumber readDecimal(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::size_t wholeStart = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    std::string digits(text.substr(wholeStart, i - wholeStart));
    if (digits.empty()) digits = "0";
    if (i < text.size() && text[i] == '.') {
        ++i;
        std::size_t fractionStart = i;
        while (i < text.size() && isDigit(text[i])) ++i;
        std::size_t count = std::min(i - fractionStart, kMaxFractionDigits);
        if (count > 0) digits += "." + std::string(text.substr(fractionStart, count));
    }

    RecordNumber n;
    // Each type rounds the decimal once, to its nearest value; too large for the type, it
    // reads as infinite, which fits no field. (strtod and strtof in the "C" locale the game
    // never leaves: the browser build's library has no std::from_chars for reals.)
    n.exact = std::strtod(digits.c_str(), nullptr);
    n.value = std::strtof(digits.c_str(), nullptr);
    if (negative) {
        n.exact = -n.exact;
        n.value = -n.value;
    }
    return n;
}

// A whole-number field: rounded half to even into its width. The range test
// uses the exact decimal, so the top of the 32-bit range, which single
// precision rounds up past it, still loads (saturated back into the field).
std::optional<int64_t> wholeField(RecordReader& r, int64_t lowest, int64_t highest) {
    std::optional<RecordNumber> n = readRecordNumber(r);
    if (!n) return std::nullopt;
    if (!std::isfinite(n->exact) || nearest(n->exact) < lowest || nearest(n->exact) > highest) {
        r.problem = RecordProblem::corrupted;
        return std::nullopt;
    }
    return nearest(n->value);
}

std::optional<int16_t> read16(RecordReader& r) {
    std::optional<int64_t> v = wholeField(r, INT16_MIN, INT16_MAX);
    if (!v) return std::nullopt;
    return saturate16(*v);
}

std::optional<int32_t> read32(RecordReader& r) {
    std::optional<int64_t> v = wholeField(r, INT32_MIN, INT32_MAX);
    if (!v) return std::nullopt;
    return saturate32(*v);
}

// The landing stays as read, in single precision; only a finite one is a landing.
std::optional<float> readLanding(RecordReader& r) {
    std::optional<RecordNumber> n = readRecordNumber(r);
    if (!n) return std::nullopt;
    if (!std::isfinite(n->value)) {
        r.problem = RecordProblem::corrupted;
        return std::nullopt;
    }
    return n->value;
}

std::optional<std::string> readText(RecordReader& r) {
    std::optional<std::string> coded = readRecordField(r);
    if (!coded) return std::nullopt;
    return decodeField(r, *coded);
}

[[noreturn]] void reportCorrupted(Machine& m) {
    m.restoreTextMode();
    m.printLine(kRecordsCorruptedMessage);
    throw ProgramEnd{1, ""};
}

// A records file that cannot be used: nothing to read, or too little.
[[noreturn]] void reportUnusable(Machine& m, const RecordReader& r) {
    if (r.problem == RecordProblem::corrupted) reportCorrupted(m);
    std::string file = kRecordsFile;
    std::string cause =
        r.problem == RecordProblem::quoteNotClosed
            ? "field " + std::to_string(r.fieldsRead + 1) + " opens a quote that is never closed"
            : "it ends before all sixteen fields are read (" + std::to_string(r.fieldsRead) +
                  " found)";
    m.fail(file + ": the records file is unusable: " + cause + ". Move it aside; `moxyl --init` " +
           "then creates a fresh one.");
}

// The whole file: fields 1 and 2 from the arguments, 3 to 15 from g, the check word.
std::string recordsFileBytes(const GameState& g, int32_t arcadeHigh, int32_t simHigh) {
    std::string out;
    auto text = [&out](const std::string& t) { appendQuotedLine(out, encodeRecordText(t)); };
    writeRecordNumber(out, arcadeHigh);
    writeRecordNumber(out, simHigh);
    writeRecordNumber(out, g.arcadeBestTrick.flips);
    writeRecordNumber(out, g.arcadeBestTrick.score);
    writeRecordNumber(out, g.arcadeBestTrick.spin);
    text(g.arcadeBestTrick.name);
    writeRecordNumber(out, g.arcadeBestTrick.rolls);
    text(g.arcadeBestTrick.extras);
    writeRecordNumber(out, g.simBestTrick.flips);
    text(g.simBestTrick.name);
    writeRecordNumber(out, g.simBestTrick.rolls);
    text(g.simBestTrick.extras);
    writeRecordNumber(out, g.simBestTrick.score);
    // The landing keeps its fraction in memory; the file holds it rounded half to even.
    writeRecordNumber(out, saturate32(nearest(g.simBestTrick.landing)));
    writeRecordNumber(out, g.simBestTrick.spin);
    appendQuotedLine(out, kRecordsCheckWord);
    return out;
}

}  // namespace

std::string encodeRecordText(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(static_cast<unsigned char>(c) + kRecordCodeOffset);
    return out;
}

std::string decodeRecordText(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(static_cast<unsigned char>(c) - kRecordCodeOffset);
    return out;
}

std::optional<std::string> readRecordField(RecordReader& r) {
    std::string_view b = r.bytes;
    while (r.pos < b.size() && b[r.pos] == ' ') ++r.pos;
    if (r.pos >= b.size()) {
        r.problem = RecordProblem::fileEnded;
        return std::nullopt;
    }
    std::string field;
    if (b[r.pos] == kQuote) {
        std::size_t close = b.find(kQuote, r.pos + 1);
        if (close == std::string_view::npos) {
            r.problem = RecordProblem::quoteNotClosed;
            return std::nullopt;
        }
        field = b.substr(r.pos + 1, close - r.pos - 1);
        r.pos = close + 1;
        skipLineEnd(r);
    } else {
        std::size_t end = b.find_first_of(",\r\n", r.pos);
        if (end == std::string_view::npos) end = b.size();
        field = b.substr(r.pos, end - r.pos);
        r.pos = end;
        if (r.pos < b.size() && b[r.pos] == ',') {
            ++r.pos;
        } else {
            skipLineEnd(r);
        }
    }
    ++r.fieldsRead;
    return field;
}

std::optional<RecordNumber> readRecordNumber(RecordReader& r) {
    std::optional<std::string> text = readText(r);
    if (!text) return std::nullopt;
    return readDecimal(*text);
}

void writeRecordNumber(std::string& out, int32_t value) {
    appendQuotedLine(out, encodeRecordText(padded(value)));
}

void loadRecords(GameState& g, Machine& m) {
    std::string error;
    std::optional<std::string> bytes = m.readFile(kRecordsFile, error);
    // Mend: Named data file errors.
    if (!bytes) {
        m.fail(std::string(kRecordsFile) + ": cannot read the records file: " + error +
               ". `moxyl --init` creates a fresh one when it is missing.");
    }

    // Read into a copy first, so that g holds either the whole file or its old records.
    RecordReader r{*bytes};
    auto need = [&](auto field) {
        if (!field) reportUnusable(m, r);
        return *field;
    };
    // In the file's order, which is not the same for the two modes.
    const int32_t arcadeHigh = need(read32(r));
    const int32_t simHigh = need(read32(r));
    BestTrick arcade;
    arcade.flips = need(read16(r));
    arcade.score = need(read16(r));
    arcade.spin = need(read16(r));
    arcade.name = need(readText(r));
    arcade.rolls = need(read16(r));
    arcade.extras = need(readText(r));
    BestTrick sim;
    sim.flips = need(read16(r));
    sim.name = need(readText(r));
    sim.rolls = need(read16(r));
    sim.extras = need(readText(r));
    sim.score = need(read16(r));
    sim.landing = need(readLanding(r));
    sim.spin = need(read16(r));
    // The check word is compared as it stands, case and length included.
    if (need(readRecordField(r)) != kRecordsCheckWord) reportCorrupted(m);

    g.arcadeHighScore = arcadeHigh;
    g.simHighScore = simHigh;
    g.arcadeBestTrick = std::move(arcade);
    g.simBestTrick = std::move(sim);
}

void saveRecords(GameState& g, Machine& m, int32_t arcadeHigh, int32_t simHigh) {
    std::string error;
    // Mend: Reported save failures.
    // A failed save leaves the old file whole; the player hears of it and plays on.
    if (!m.saveFile(kRecordsFile, recordsFileBytes(g, arcadeHigh, simHigh), error)) {
        printError(std::string(kRecordsFile) + ": could not save the records: " + error +
                   " (the old file is kept)");
    }
}

std::string freshRecordsFile() {
    GameState empty;
    return recordsFileBytes(empty, 0, 0);
}
