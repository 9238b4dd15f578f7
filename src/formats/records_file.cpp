#include "formats/records_file.h"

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

bool readInto(RecordReader& r, int16_t& field) {
    std::optional<int16_t> v = read16(r);
    if (v) field = *v;
    return v.has_value();
}

bool readTextInto(RecordReader& r, std::string& field) {
    std::optional<std::string> v = readText(r);
    if (v) field = std::move(*v);
    return v.has_value();
}

bool readLandingInto(RecordReader& r, float& field) {
    std::optional<float> v = readLanding(r);
    if (v) field = *v;
    return v.has_value();
}

// The record fields in the file's order, which is not the same for the two modes.
std::optional<Records> readRecords(RecordReader& r) {
    Records rec;
    std::optional<int32_t> arcadeHigh = read32(r);
    std::optional<int32_t> simHigh = arcadeHigh ? read32(r) : std::nullopt;
    if (!simHigh) return std::nullopt;
    rec.arcadeHighScore = *arcadeHigh;
    rec.simHighScore = *simHigh;
    BestTrick& a = rec.arcadeBestTrick;
    BestTrick& s = rec.simBestTrick;
    // Each read stops the chain at the first field that cannot be read.
    bool ok = readInto(r, a.flips) && readInto(r, a.score) && readInto(r, a.spin) &&
              readTextInto(r, a.name) && readInto(r, a.rolls) && readTextInto(r, a.extras) &&
              readInto(r, s.flips) && readTextInto(r, s.name) && readInto(r, s.rolls) &&
              readTextInto(r, s.extras) && readInto(r, s.score) && readLandingInto(r, s.landing) &&
              readInto(r, s.spin);
    if (!ok) return std::nullopt;
    return rec;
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

RecordsReading readRecordsFile(std::string_view bytes) {
    RecordReader r{bytes};
    RecordsReading reading;
    std::optional<Records> records = readRecords(r);
    std::optional<std::string> check = records ? readRecordField(r) : std::nullopt;
    reading.fieldsRead = r.fieldsRead;
    reading.problem = r.problem;
    if (!check) return reading;
    // The check word is compared as it stands, case and length included.
    if (*check != kRecordsCheckWord) {
        reading.problem = RecordProblem::corrupted;
        return reading;
    }
    reading.records = std::move(records);
    return reading;
}

std::string recordsFileText(const Records& rec) {
    std::string out;
    auto text = [&out](const std::string& t) { appendQuotedLine(out, encodeRecordText(t)); };
    const BestTrick& a = rec.arcadeBestTrick;
    const BestTrick& s = rec.simBestTrick;
    writeRecordNumber(out, rec.arcadeHighScore);
    writeRecordNumber(out, rec.simHighScore);
    writeRecordNumber(out, a.flips);
    writeRecordNumber(out, a.score);
    writeRecordNumber(out, a.spin);
    text(a.name);
    writeRecordNumber(out, a.rolls);
    text(a.extras);
    writeRecordNumber(out, s.flips);
    text(s.name);
    writeRecordNumber(out, s.rolls);
    text(s.extras);
    writeRecordNumber(out, s.score);
    // The landing keeps its fraction in memory; the file holds it rounded half to even.
    writeRecordNumber(out, saturate32(nearest(s.landing)));
    writeRecordNumber(out, s.spin);
    appendQuotedLine(out, kRecordsCheckWord);
    return out;
}

std::string freshRecordsFile() { return recordsFileText(Records{}); }
