// The records file: its code, its byte layout, loading, and every way a file
// can be missing, short, corrupted or hostile.
#include "fake_backend.h"
#include "screens/records.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <iostream>

#include "machine/files.h"
#include "screens/screens_fixture.h"

namespace {

using namespace std::string_literals;
using screens_test::InTempFolder;
using screens_test::programEndOf;

// The code, written out independently of the code under test: each byte plus 77.
std::string coded(std::string_view plain) {
    std::string out;
    // The sum is narrowed back to one byte: ' ' (32) becomes 109, 'm', and '0' (48) becomes 125,
    // '}', so " 0" is stored as "m}".
    for (char c : plain) out += static_cast<char>(static_cast<unsigned char>(c) + 77);
    return out;
}

// One line of a records file as the game writes it.
std::string line(std::string_view plainField) {
    // Quotes and line end are added after coding, so they stand uncoded in the file. A coded
    // printable character is at least 32 + 77 = 109, so it cannot be mistaken for the quote, which
    // is 34.
    return "\"" + coded(plainField) + "\"\r\n";
}

// The check word is stored as plain letters, unlike the fields before it; its coded form is one of
// the endings that must be refused.
const std::string kCheckLine = "\"MOXYLII\"\r\n";

// The sixteen lines of a file, fields given in plain text.
std::string fileOf(const std::vector<std::string>& plainFields,
                   const std::string& last = kCheckLine) {
    // The last line is appended exactly as given, so a test can pass one that is unquoted, cut
    // short or followed by more text. The number of fields is not checked here: a whole file needs
    // fifteen.
    std::string out;
    for (const std::string& f : plainFields) out += line(f);
    return out + last;
}

// In order: the Arcade and Simulation high scores; the Arcade trick's flips, score, spin, name,
// rolls and extras; the Simulation trick's flips, name, rolls, extras, score, landing and spin.
// The two tricks differ in order, and index 13 is the landing. The blank before a number stands
// where a minus sign would.
const std::vector<std::string> kZeroFields{" 0", " 0", " 0", " 0", " 0", "",   " 0", "",
                                           " 0", "",   " 0", "",   " 0", " 0", " 0"};

TEST(RecordCode, EveryPrintableCharacterCodesAboveTheQuoteAndBackAgain) {
    // The largest code is 126 + 77 = 203, so no printable character wraps past 255 and decoding
    // can simply subtract.
    for (int c = 32; c <= 126; ++c) {
        std::string plain(1, static_cast<char>(c));
        std::string code = encodeRecordText(plain);
        ASSERT_EQ(code.size(), 1u);
        // Codes from 128 up are negative where char is signed, so the byte goes through unsigned
        // char before it is compared with c + 77.
        int byte = static_cast<unsigned char>(code[0]);
        EXPECT_EQ(byte, c + 77);
        EXPECT_NE(byte, '"');
        EXPECT_EQ(decodeRecordText(code), plain);
    }
    EXPECT_EQ(encodeRecordText(" 0"), "m}");
    EXPECT_EQ(encodeRecordText(""), "");
}

// Bytes go through a real file in the test's folder and then through loadRecords. A refused file
// ends the program with status 1 in one of two ways, told apart by where the message goes: the
// corrupted path prints a fixed sentence and gives an empty reason, the unusable path prints
// nothing and puts the message in the reason.
class RecordsFile : public InTempFolder {
protected:
    // GoogleTest builds a new fixture for each test, so whatever a load or save leaves in this
    // machine stays within one test, but it does carry over between several loads or saves in that
    // test.
    Machine m{makeHeadlessBackend(), MachineSetup{}, hereFolder()};

    // Loads the given bytes; returns how the program ended, if it did.
    std::optional<ProgramEnd> load(std::string_view bytes) {
        // An empty result means that loadRecords returned normally, and g then holds what was
        // read.
        writeFile(kRecordsFile, bytes);
        return programEndOf([&] { loadRecords(g, m); });
    }
    // Loads bytes that must take the corrupted-file path.
    void expectCorrupted(std::string_view bytes) {
        ::testing::internal::CaptureStdout();
        std::optional<ProgramEnd> end = load(bytes);
        // The capture has to end before the ASSERT below, which returns from this function when it
        // fails: GoogleTest allows only one stdout capture at a time, and the next one would
        // abort.
        std::string printed = ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(end) << "the file loaded";
        EXPECT_EQ(end->status, 1);
        EXPECT_EQ(end->reason, "");
        EXPECT_EQ(printed, "Sorry, game file has been corrupted.  Please obtain another copy.\n");
    }
    // Loads bytes that must stop with a clear error naming the file and the cure.
    void expectUnusable(std::string_view bytes, const std::string& cause) {
        ::testing::internal::CaptureStdout();
        std::optional<ProgramEnd> end = load(bytes);
        std::string printed = ::testing::internal::GetCapturedStdout();
        // A failed ASSERT leaves only this helper; the test that called it carries on with its
        // next case.
        ASSERT_TRUE(end) << "the file loaded";
        EXPECT_EQ(end->status, 1);
        EXPECT_NE(end->reason.find("bikehigh.sco"), std::string::npos) << end->reason;
        EXPECT_NE(end->reason.find(cause), std::string::npos) << end->reason;
        EXPECT_NE(end->reason.find("`moxyl --init`"), std::string::npos) << end->reason;
        EXPECT_EQ(printed, "");
    }
};

// Negative numbers, texts with commas and blanks, and the landing rounded.
void fillSample(GameState& g) {
    g.arcadeBestTrick.flips = 3;
    g.arcadeBestTrick.score = -7;
    g.arcadeBestTrick.spin = 180;
    g.arcadeBestTrick.name = "Standing Back Flips X";
    g.arcadeBestTrick.rolls = 2;
    // The comma and the trailing blank must survive: neither may split or trim a quoted text.
    g.arcadeBestTrick.extras = "kickout, rocket air ";
    g.simBestTrick.flips = 0;
    g.simBestTrick.name = "";
    g.simBestTrick.rolls = -1;
    g.simBestTrick.extras = " to fakie, ";
    // This score and the spin below sit at the two ends of int16_t, so the sample also covers the
    // widest values these fields hold.
    g.simBestTrick.score = 32767;
    g.simBestTrick.landing = 87.5f;
    g.simBestTrick.spin = -32768;
}

TEST_F(RecordsFile, SavesTheExactBytes) {
    fillSample(g);
    // The first number is the Arcade high score and the second the Simulation one; they are passed
    // apart from g and land in fields 1 and 2.
    saveRecords(g, m, 123456, -35);
    std::string expected =
        fileOf({" 123456", "-35", " 3", "-7", " 180", "Standing Back Flips X", " 2",
                "kickout, rocket air ", " 0", "", "-1", " to fakie, ", " 32767", " 88", "-32768"});
    EXPECT_EQ(fileBytes(kRecordsFile), expected);
    // The landing keeps its fraction in memory.
    EXPECT_EQ(g.simBestTrick.landing, 87.5f);
}

TEST_F(RecordsFile, StoresTheLandingRoundedHalfToEven) {
    struct Case {
        float landing;
        const char* stored;
    };
    // 86.5 going to 86 rules out rounding halves up or away from zero, and 87.5 going to 88 rules
    // out cutting the fraction off. -0.5 rounds to zero and must be stored as " 0", without a
    // minus sign.
    const Case cases[] = {{87.5f, " 88"}, {86.5f, " 86"}, {0.5f, " 0"},    {-0.5f, " 0"},
                          {-1.5f, "-2"},  {99.4f, " 99"}, {100.0f, " 100"}};
    for (const Case& c : cases) {
        g.simBestTrick.landing = c.landing;
        // Each pass saves over the file left by the one before, so a landing lower than the last
        // (86.5 after 87.5) must still reach the file.
        saveRecords(g, m, 0, 0);
        std::vector<std::string> fields = kZeroFields;
        fields[13] = c.stored;
        EXPECT_EQ(fileBytes(kRecordsFile), fileOf(fields)) << "landing " << c.landing;
    }
}

TEST_F(RecordsFile, AFreshFileIsZerosAndEmptyTexts) {
    // The bytes are spelled out here, so this expectation does not depend on the helpers above:
    // "m}" is the code of " 0", and the four empty pairs of quotes are the names and extras.
    std::string expected =
        "\"m}\"\r\n\"m}\"\r\n\"m}\"\r\n\"m}\"\r\n\"m}\"\r\n\"\"\r\n\"m}\"\r\n\"\"\r\n"
        "\"m}\"\r\n\"\"\r\n\"m}\"\r\n\"\"\r\n\"m}\"\r\n\"m}\"\r\n\"m}\"\r\n\"MOXYLII\"\r\n";
    EXPECT_EQ(freshRecordsFile(), expected);
    EXPECT_FALSE(load(freshRecordsFile()));
    EXPECT_EQ(g.arcadeHighScore, 0);
    EXPECT_EQ(g.arcadeBestTrick.name, "");
}

TEST_F(RecordsFile, TheInstalledFilesAreTheFreshOnes) {
    // MOXYL_SOURCE_DIR has to be defined by the build as a string literal; the file is read from
    // the source tree, not from the test's own folder.
    std::optional<std::string> records =
        fileBytes(std::string(MOXYL_SOURCE_DIR) + "/data/bikehigh.sco");
    ASSERT_TRUE(records);
    EXPECT_EQ(*records, freshRecordsFile());
}

TEST_F(RecordsFile, ReadsBackWhatItSaved) {
    fillSample(g);
    // The lowest int is written as a subtraction because 2147483648 does not fit in an int, so its
    // negation would not have type int.
    saveRecords(g, m, -2147483647 - 1, 2147483647);
    // Loading into a second GameState shows that the values come from the file and are not left
    // over from fillSample.
    GameState back;
    ASSERT_FALSE(programEndOf([&] { loadRecords(back, m); }));
    EXPECT_EQ(back.arcadeHighScore, INT32_MIN);
    EXPECT_EQ(back.simHighScore, INT32_MAX);
    EXPECT_EQ(back.arcadeBestTrick.flips, 3);
    EXPECT_EQ(back.arcadeBestTrick.score, -7);
    EXPECT_EQ(back.arcadeBestTrick.spin, 180);
    EXPECT_EQ(back.arcadeBestTrick.name, "Standing Back Flips X");
    EXPECT_EQ(back.arcadeBestTrick.rolls, 2);
    EXPECT_EQ(back.arcadeBestTrick.extras, "kickout, rocket air ");
    EXPECT_EQ(back.simBestTrick.flips, 0);
    EXPECT_EQ(back.simBestTrick.name, "");
    EXPECT_EQ(back.simBestTrick.rolls, -1);
    EXPECT_EQ(back.simBestTrick.extras, " to fakie, ");
    EXPECT_EQ(back.simBestTrick.score, 32767);
    // The sample's 87.5 was rounded when it was saved, so the fraction does not survive the round
    // trip.
    EXPECT_EQ(back.simBestTrick.landing, 88.0f);
    EXPECT_EQ(back.simBestTrick.spin, -32768);
}

TEST_F(RecordsFile, LoadsAHandWrittenFileFieldByFieldInItsOrder) {
    // Each field its own value, so that a swapped pair shows.
    std::string bytes =
        fileOf({" 1234", " 5678", " 4", " 25", " 360", "Kick Flips X", " 1", "to fakie", " 2",
                "Front Flips X", " 3", "rocket air ", " 17", " 86.4", "-540"});
    ASSERT_FALSE(load(bytes));
    EXPECT_EQ(g.arcadeHighScore, 1234);
    EXPECT_EQ(g.simHighScore, 5678);
    EXPECT_EQ(g.arcadeBestTrick.flips, 4);
    EXPECT_EQ(g.arcadeBestTrick.score, 25);
    EXPECT_EQ(g.arcadeBestTrick.spin, 360);
    EXPECT_EQ(g.arcadeBestTrick.name, "Kick Flips X");
    EXPECT_EQ(g.arcadeBestTrick.rolls, 1);
    EXPECT_EQ(g.arcadeBestTrick.extras, "to fakie");
    EXPECT_EQ(g.simBestTrick.flips, 2);
    EXPECT_EQ(g.simBestTrick.name, "Front Flips X");
    EXPECT_EQ(g.simBestTrick.rolls, 3);
    EXPECT_EQ(g.simBestTrick.extras, "rocket air ");
    EXPECT_EQ(g.simBestTrick.score, 17);
    EXPECT_EQ(g.simBestTrick.landing, 86.4f);  // stays as read, in single precision
    EXPECT_EQ(g.simBestTrick.spin, -540);
}

TEST_F(RecordsFile, RoundsNumbersHalfToEvenAndReadsThroughSinglePrecision) {
    std::vector<std::string> fields = kZeroFields;
    fields[0] = " 16777217";  // single precision has no such whole number
    // This and the next two are ties that go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and
    // -4.5 gives -4. Rounding away from zero would give 3, 4 and -5.
    fields[1] = " 2.5";
    fields[2] = "3.5";
    fields[3] = "-4.5x";  // reading stops at the first character that cannot continue
    fields[4] = "";       // no number reads as 0
    // These blanks are coded and lie inside the quotes, so skipping them falls to the number
    // reading, not to the field reader, which skips only raw blanks before a field.
    fields[6] = "   +7";
    ASSERT_FALSE(load(fileOf(fields)));
    EXPECT_EQ(g.arcadeHighScore, 16777216);
    EXPECT_EQ(g.simHighScore, 2);
    EXPECT_EQ(g.arcadeBestTrick.flips, 4);
    EXPECT_EQ(g.arcadeBestTrick.score, -4);
    EXPECT_EQ(g.arcadeBestTrick.spin, 0);
    EXPECT_EQ(g.arcadeBestTrick.rolls, 7);
}

// The field reader of the file, on its own.
TEST(RecordField, ReadsQuotedAndUnquotedFields) {
    struct Case {
        std::string bytes;
        std::vector<std::string> fields;  // what the reader gives, one after another
        RecordProblem then;               // what stops it after those
    };
    // An unquoted field ends at a comma or line end, and a quote inside it is ordinary text. A
    // closing quote ends its field at once, so "x""y" is two fields, not one with an escaped
    // quote. The line end after a quoted field belongs to that field, which is why an empty line
    // after "" gives just one more empty field. Blanks alone give no field at all.
    const Case cases[] = {
        {"\"abc\"\r\n\"d\"\r\n", {"abc", "d"}, RecordProblem::fileEnded},
        {"   \"a, b \"\r\n", {"a, b "}, RecordProblem::fileEnded},
        {"abc,def\r\nghi", {"abc", "def", "ghi"}, RecordProblem::fileEnded},
        {"ab\"c\ndef\rg", {"ab\"c", "def", "g"}, RecordProblem::fileEnded},
        {"\"\"\r\n\r\n", {"", ""}, RecordProblem::fileEnded},
        {"\"x\"\"y\"", {"x", "y"}, RecordProblem::fileEnded},
        {"\"abc", {}, RecordProblem::quoteNotClosed},
        {"\"ok\"\r\n\"never closed\r\n", {"ok"}, RecordProblem::quoteNotClosed},
        {"    ", {}, RecordProblem::fileEnded},
        {"", {}, RecordProblem::fileEnded},
    };
    for (const Case& c : cases) {
        RecordReader r{c.bytes};
        for (const std::string& want : c.fields) {
            std::optional<std::string> got = readRecordField(r);
            ASSERT_TRUE(got) << "in " << testing::PrintToString(c.bytes);
            EXPECT_EQ(*got, want) << "in " << testing::PrintToString(c.bytes);
        }
        // One read past the expected fields must fail, and it is this failing read that sets the
        // problem checked next. It must not be counted in fieldsRead.
        EXPECT_FALSE(readRecordField(r)) << "in " << testing::PrintToString(c.bytes);
        EXPECT_EQ(r.problem, c.then) << "in " << testing::PrintToString(c.bytes);
        EXPECT_EQ(r.fieldsRead, static_cast<int>(c.fields.size()));
    }
}

TEST(RecordField, ReadsNumbersAsTheGameDoesAndExactly) {
    struct Case {
        std::string plain;
        float value;
        double exact;
    };
    const double inf = HUGE_VAL;
    // Each number is kept twice: 2147483647 has no exact single-precision form and becomes
    // 2147483648 there, while the double keeps it. 400 nines exceed the range of double and give
    // infinity; a 1 after 400 zeros is too small and gives 0.
    const Case cases[] = {
        {" 5", 5, 5},
        {"-35", -35, -35},
        {"", 0, 0},
        {"abc", 0, 0},
        {" -", 0, 0},
        {".5", 0.5f, 0.5},
        {"12.", 12, 12},
        {"2147483647", 2147483648.0f, 2147483647.0},
        {std::string(400, '9'), static_cast<float>(inf), inf},
        {"-" + std::string(400, '9'), -static_cast<float>(inf), -inf},
        {"0." + std::string(400, '0') + "1", 0, 0},
    };
    for (const Case& c : cases) {
        std::string bytes = line(c.plain);
        RecordReader r{bytes};
        std::optional<RecordNumber> n = readRecordNumber(r);
        // Text without digits still yields a number, 0; an empty result is not how "abc" or "" is
        // reported.
        ASSERT_TRUE(n) << c.plain;
        EXPECT_EQ(n->value, c.value) << c.plain;
        EXPECT_EQ(n->exact, c.exact) << c.plain;
    }
}

TEST_F(RecordsFile, ABadCheckWordTakesTheCorruptedPath) {
    // The comparison is exact in case, length and inner blanks. The last entry needs the s suffix:
    // a plain literal would be cut at its NUL when turned into a string, and would then test an
    // unclosed quote instead.
    const std::string lasts[] = {
        "\"moxylii\"\r\n",  "\"MoXyLiI\"\r\n",   "\"MOXYL II\"\r\n",
        "\" MOXYLII\"\r\n", "\"MOXYLII \"\r\n",  "\"" + coded("MOXYLII") + "\"\r\n",
        "\"MOXYLI\"\r\n",   "\"MOXYLIII\"\r\n",  "\"\"\r\n",
        "MOXYLIIX\r\n",     "\"MOXYLII\0\"\r\n"s};
    for (const std::string& last : lasts) {
        SCOPED_TRACE(testing::PrintToString(last));
        expectCorrupted(fileOf(kZeroFields, last));
    }
}

TEST_F(RecordsFile, AcceptsTheCheckWordInOtherGoodShapes) {
    // Blanks before a field are skipped; the last line end may be missing; an
    // unquoted word runs to the line end.
    const std::string lasts[] = {
        "   \"MOXYLII\"\r\n", "\"MOXYLII\"",
        "MOXYLII\r\n",        "MOXYLII",
        "\"MOXYLII\"\n",      "\"MOXYLII\"\r\nanything after the sixteen lines"};
    for (const std::string& last : lasts) {
        EXPECT_FALSE(load(fileOf(kZeroFields, last))) << testing::PrintToString(last);
    }
}

TEST_F(RecordsFile, FieldsTheGameCouldNeverHaveWrittenAreCorrupted) {
    struct Case {
        std::size_t field;  // 0-based index into the fifteen record fields
        std::string raw;    // the field's bytes between the quotes
    };
    // The bytes are given raw because coding printable text cannot produce most of the bad ones:
    // 'A' is 65 and decodes to -12, 0x1f to -46 and 0xff to 178. Numbers are checked after
    // rounding: 32767.5 goes to the even 32768, one beyond int16_t.
    const Case cases[] = {
        {5, "A"},                            // decodes below 0
        {5, coded("ok") + "\x1f"},           // decodes below 0, after good characters
        {7, std::string(1, '\xcc')},         // 204 decodes to 127, not printable
        {7, std::string(1, '\xff')},         //
        {9, std::string("\0", 1)},           // a NUL
        {2, coded(" 32768")},                // beyond 16 bits
        {3, coded("-32769")},                //
        {14, coded(" 99999")},               //
        {12, coded(" 32767.5")},             // rounds beyond 16 bits
        {0, coded(" 2147483648")},           // beyond 32 bits
        {1, coded("-2147483649")},           //
        {13, coded(std::string(400, '9'))},  // a landing that is not finite
        {0, coded(std::string(400, '9'))},   //
    };
    for (const Case& c : cases) {
        // The trace counts fields from 1, as the loader's own message does when it speaks of field
        // 11.
        SCOPED_TRACE("field " + std::to_string(c.field + 1) + " " + testing::PrintToString(c.raw));
        std::string bytes;
        for (std::size_t i = 0; i < kZeroFields.size(); ++i) {
            // Just the one field is replaced, and the check line appended below is a good one, so
            // only that field can cause the refusal.
            bytes += i == c.field ? "\"" + c.raw + "\"\r\n" : line(kZeroFields[i]);
        }
        expectCorrupted(bytes + kCheckLine);
    }
}

TEST_F(RecordsFile, KeepsTheLimitsOfEachField) {
    std::vector<std::string> fields = kZeroFields;
    fields[0] = "-2147483648";
    // In single precision this is 2147483648, the same value that " 2147483648" gives, yet this
    // one must load and that one must be refused. The limit can therefore not be judged from the
    // single-precision value alone.
    fields[1] = " 2147483647";
    fields[2] = " 32767";
    fields[3] = "-32768";
    fields[13] = "-50.25";
    ASSERT_FALSE(load(fileOf(fields)));
    EXPECT_EQ(g.arcadeHighScore, INT32_MIN);
    EXPECT_EQ(g.simHighScore, INT32_MAX);
    EXPECT_EQ(g.arcadeBestTrick.flips, 32767);
    EXPECT_EQ(g.arcadeBestTrick.score, -32768);
    EXPECT_EQ(g.simBestTrick.landing, -50.25f);
}

TEST_F(RecordsFile, AMissingFileNamesItselfAndTheCure) {
    ::testing::internal::CaptureStdout();
    // No file is written beforehand. What is printed is captured but not checked; the message is
    // expected in the reason.
    std::optional<ProgramEnd> end = programEndOf([&] { loadRecords(g, m); });
    ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->status, 1);
    EXPECT_NE(end->reason.find("bikehigh.sco"), std::string::npos) << end->reason;
    EXPECT_NE(end->reason.find("not found"), std::string::npos) << end->reason;
    EXPECT_NE(end->reason.find("`moxyl --init`"), std::string::npos) << end->reason;
}

TEST_F(RecordsFile, AShortFileSaysHowFarItGot) {
    std::string full = freshRecordsFile();
    std::string tenLines;
    // Each pass copies one line with its '\n' and moves to the start of the next: the first line
    // is 6 bytes, so at goes from 0 to 6. The full file has sixteen lines, so find succeeds in all
    // ten passes.
    for (std::size_t at = 0, lines = 0; lines < 10; ++lines) {
        std::size_t end = full.find('\n', at) + 1;
        tenLines += full.substr(at, end - at);
        at = end;
    }
    expectUnusable(tenLines, "(10 found)");
    expectUnusable("", "(0 found)");
    // With only the check line cut off, all fifteen records are present and the file still counts
    // as short.
    expectUnusable(full.substr(0, full.size() - kCheckLine.size()), "(15 found)");
    expectUnusable(tenLines + "\"" + coded("Back Flips X"),
                   "field 11 opens a quote that is never closed");
}

TEST_F(RecordsFile, AFailedLoadLeavesTheRecordsInMemoryAlone) {
    g.arcadeHighScore = 77;
    g.arcadeBestTrick.name = "Kick Flips X";
    std::vector<std::string> fields = kZeroFields;
    fields[0] = " 5";
    // The check word comes last, so the 5 and the other fourteen fields are readable before the
    // refusal. Nothing may be put into g until the whole file has been accepted.
    expectCorrupted(fileOf(fields, "\"WRONG\"\r\n"));
    EXPECT_EQ(g.arcadeHighScore, 77);
    EXPECT_EQ(g.arcadeBestTrick.name, "Kick Flips X");
}

TEST_F(RecordsFile, HostileFilesEndWithAClearMessage) {
    enum Outcome { corrupted, unusable };
    struct Case {
        const char* what;
        std::string bytes;
        Outcome outcome;
    };
    const std::string fresh = freshRecordsFile();
    // Where a case ends depends on what the reader meets first. Commas and line ends give empty
    // fields, which pass as zeros and empty texts until the sixteenth is not the check word.
    // Quotes pair up into empty fields in the same way, long before the odd last one. Blanks are
    // skipped and leave no field. A run of 'm' is one field of coded blanks, with nothing after
    // it.
    const Case cases[] = {
        {"NUL bytes", std::string(5000, '\0'), corrupted},
        {"no line ends, one long unquoted field", std::string(500000, 'm'), unusable},
        {"a quote never closed", "\"" + std::string(500000, 'm'), unusable},
        {"only commas", std::string(200000, ','), corrupted},
        {"only line ends", std::string(200000, '\n'), corrupted},
        {"only blanks", std::string(200000, ' '), unusable},
        {"only quotes", std::string(200001, '"'), corrupted},
        {"bytes of every value",
         [] {
             std::string s;
             for (int i = 0; i < 256 * 64; ++i) s += static_cast<char>(i & 255);
             return s;
         }(),
         corrupted},
        {"a number of 400 digits", line(std::string(400, '9')) + fresh, corrupted},
        {"a text of 500000 characters",
         line(" 0") + line(" 0") + line(" 0") + line(" 0") + line(" 0") +
             line(std::string(500000, 'x')),
         unusable},
        {"larger than any data file", std::string(3 << 20, 'm'), unusable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::testing::internal::CaptureStdout();
        std::optional<ProgramEnd> end = load(c.bytes);
        std::string printed = ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(end);
        EXPECT_EQ(end->status, 1);
        if (c.outcome == corrupted) {
            EXPECT_EQ(end->reason, "");
            EXPECT_NE(printed.find("corrupted"), std::string::npos);
        } else {
            // The causes differ among these cases, so only the file's name is required in the
            // message.
            EXPECT_NE(end->reason.find("bikehigh.sco"), std::string::npos) << end->reason;
        }
    }
}

// A save that cannot be made keeps the old file and lets the game go on.
TEST_F(RecordsFile, AFailedSaveKeepsTheOldFileAndSaysSo) {
    writeFile(kRecordsFile, freshRecordsFile());
    // All operations but rename stay real, so the save fails only when the new file is to take the
    // old one's place.
    FileOps failing = systemFileOps();
    failing.rename = [](const char*, const char*) {
        errno = EROFS;
        return -1;
    };
    // The hook is given the address of a local, so it must be reset before this test returns. No
    // ASSERT stands between here and the reset, as a failing one would skip it.
    setFileOpsForTesting(&failing);
    ::testing::internal::CaptureStderr();
    fillSample(g);
    saveRecords(g, m, 999, 888);
    std::string said = ::testing::internal::GetCapturedStderr();
    setFileOpsForTesting(nullptr);
    EXPECT_EQ(fileBytes(kRecordsFile), freshRecordsFile());
    EXPECT_NE(said.find("bikehigh.sco"), std::string::npos) << said;
    // This is the start of the system's text for EROFS, so the cause set in errno has to reach the
    // message.
    EXPECT_NE(said.find("Read-only"), std::string::npos) << said;
}


// --- The records a save writes beside another copy's --------------------------------

struct Merge {
    const char* name;
    int32_t seen, file, ours;  // the Arcade high score as last read, in the file now, this run's
    int16_t seenTrick, fileTrick, oursTrick;  // the Arcade best trick's points, likewise
    int32_t high;                             // what is written
    // It can also be "seen", when the trick written still has the points that were last read.
    const char* trickOf;                      // whose best trick is written: file or ours
};

// GoogleTest finds this overload by the argument's type and uses it to print a parameter; without
// it the struct would be shown as raw bytes.
void PrintTo(const Merge& c, std::ostream* os) { *os << c.name; }

class RecordsMerged : public testing::TestWithParam<Merge> {};

// The trick's name serves as a tag that tells where the trick came from; the records not set here
// keep their defaults in all three inputs.
Records recordsWith(int32_t high, int16_t trickPoints, const char* whose) {
    Records r;
    r.arcadeHighScore = high;
    r.arcadeBestTrick.score = trickPoints;
    r.arcadeBestTrick.name = whose;
    return r;
}

TEST_P(RecordsMerged, KeepEachRecordSomeCopySetAndTheBetterWhereBothDid) {
    const Merge& c = GetParam();
    // An unchanged trick is the same trick: its name is the one seen.
    auto name = [&](int16_t points, const char* whose) {
        // In "TheirsStands", ours has 0 points as seen did and is named "seen", while the file's
        // 40 points make its trick "file".
        return points == c.seenTrick ? "seen" : whose;
    };
    // The arguments are this run's records, those in the file now and those last read, in that
    // order. A side counts as changed when it differs from the last.
    const Records written = recordsToSave(recordsWith(c.ours, c.oursTrick, name(c.oursTrick, "ours")),
                                          recordsWith(c.file, c.fileTrick, name(c.fileTrick, "file")),
                                          recordsWith(c.seen, c.seenTrick, "seen"));
    EXPECT_EQ(written.arcadeHighScore, c.high);
    // Comparing names instead of points shows whose trick was taken even in a tie, where both have
    // 35 points.
    EXPECT_EQ(written.arcadeBestTrick.name, c.trickOf);
}

// In "AloneWritesItsOwn" the file still has the 30 points last seen, so ours replaces them with
// only 20: the better one wins only if both sides changed. The case names become part of the test
// names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordsMerged,
    testing::Values(
        // One copy alone: what it holds, even a best trick of fewer stored points (a
        // Simulation landing scales them) and a high score that only equals the old.
        Merge{"AloneWritesItsOwn", 50, 50, 90, 30, 30, 20, 90, "ours"},
        Merge{"AloneWritesAnEqualScore", 0, 0, 0, 0, 0, 0, 0, "seen"},
        // Another copy saved meanwhile, this run changed nothing: the file's stands, even
        // a lower one (a player put a fresh file in place).
        Merge{"TheirsStands", 0, 143, 0, 0, 40, 0, 143, "file"},
        Merge{"TheirsStandsLower", 90, 10, 90, 40, 5, 40, 10, "file"},
        // Both changed: the better of the two; a tie keeps the file's trick.
        Merge{"BothTheirsBetter", 0, 143, 59, 0, 40, 30, 143, "file"},
        Merge{"BothOursBetter", 0, 59, 143, 0, 30, 40, 143, "ours"},
        Merge{"BothTrickTie", 0, 5, 5, 0, 35, 35, 5, "file"}),
    [](const testing::TestParamInfo<Merge>& info) { return std::string(info.param.name); });

TEST(RecordsMergedWithout, AFileOrAReadingOfItThisRunsRecordsWhole) {
    const Records ours = recordsWith(7, 3, "ours");
    // Ours equals what was last read, which would let the file's records stand if there were a
    // file; without one, ours is written.
    EXPECT_EQ(recordsToSave(ours, std::nullopt, ours).arcadeHighScore, 7);
    const Records other = recordsWith(900, 90, "file");
    // The file's 900 and 90 beat ours, 7 and 3, but with no earlier reading to compare against,
    // ours is still the one written.
    EXPECT_EQ(recordsToSave(ours, other, std::nullopt).arcadeBestTrick.name, "ours");
}

}  // namespace
