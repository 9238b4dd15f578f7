// Key scripts and key names: what a replay reads, and the errors a bad line gets.
#include "harness/key_script.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/startup.h"
#include "harness/key_names.h"
#include "harness/recorded_files.h"

namespace {

TEST(KeyScript, ReadsSeedClockTicksPassesAndRanges) {
    std::string error;
    auto script = parseKeyScript(
        "# a comment\n"
        "seed 12345   # trailing comment\n"
        "clock 43200.5\r\n"
        "\n"
        "t12 enter\n"
        "f100 space\n"
        "f101-103 b\n"
        "t13 Q\n"
        "t14 chr:0\n"
        "t15 ext:59\n",
        "s.keys", error);
    ASSERT_TRUE(script) << error;
    EXPECT_EQ(script->seed, 12345u);
    EXPECT_EQ(script->clock, 43200.5);
    // One entry a line, in file order: the range of passes stays one.
    ASSERT_EQ(script->keys.size(), 6u);
    EXPECT_EQ(script->keys[0].first, 12u);
    EXPECT_EQ(script->keys[0].last, 12u);
    EXPECT_FALSE(script->keys[0].atPass);
    EXPECT_EQ(script->keys[0].key.text(), "\r");
    EXPECT_TRUE(script->keys[1].atPass);
    EXPECT_EQ(script->keys[1].key.text(), " ");
    EXPECT_EQ(script->keys[2].first, 101u);
    EXPECT_EQ(script->keys[2].last, 103u);
    EXPECT_TRUE(script->keys[2].atPass);
    EXPECT_EQ(script->keys[2].count(), 3);
    EXPECT_EQ(script->keys[2].key.text(), "b");
    EXPECT_EQ(script->keys[3].key.text(), "Q");
    EXPECT_EQ(script->keys[4].key.text(), std::string(1, '\0'));
    EXPECT_EQ(script->keys[5].key.text(), (std::string{'\0', 59}));
}

// A faulty line and a piece of the message it has to produce.
struct BadLine {
    const char* text;
    const char* mentions;
};

void PrintTo(const BadLine& b, std::ostream* os) {
    *os << '"' << b.text << '"';
}

class KeyScriptErrors : public testing::TestWithParam<BadLine> {};

TEST_P(KeyScriptErrors, NameTheFileTheLineAndTheFault) {
    std::string error;
    std::string text = std::string("t1 a\n") + GetParam().text + "\n";
    EXPECT_FALSE(parseKeyScript(text, "bad.keys", error));
    // Searching backwards from position 0 can match only there, so this checks how the message
    // begins.
    EXPECT_EQ(error.rfind("bad.keys:2: ", 0), 0u) << error;
    EXPECT_NE(error.find(GetParam().mentions), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, KeyScriptErrors,
    testing::Values(
        BadLine{"t12", "moment and a key"}, BadLine{"t12 bogus", "unknown key"},
        BadLine{"x12 a", "unknown entry"}, BadLine{"tq a", "bad moment"}, BadLine{"t-3 a", "range"},
        BadLine{"f0 a", "passes from 1"}, BadLine{"f9-3 a", "bad moment"},
        BadLine{"f1-x a", "bad range"}, BadLine{"t1 a b", "one key"}, BadLine{"seed -1", "seed"},
        BadLine{"seed 99999999999999999999999", "seed"}, BadLine{"clock noon", "clock"},
        BadLine{"clock 90000", "clock"}, BadLine{"t1 chr:256", "unknown key"},
        BadLine{"t1 ext:", "unknown key"}, BadLine{"f1-999999999999 a", "too many"},
        // The count of this range is the largest 64-bit number: adding the
        // key before it must not wrap the count round to a small one.
        BadLine{"f1-9223372036854775807 a", "too many"},
        BadLine{"t9223372036854775808 a", "bad moment"},
        // With the key on the first line, this range is one key too many.
        BadLine{"f1-1000000 a", "too many"}, BadLine{"tick -1", "retrace count"},
        BadLine{"end soon", "retrace count"}, BadLine{"file", "moment and a key"},
        BadLine{"file bikehigh.sco", "base64"},
        BadLine{"file ../../etc/passwd QUJD", "bikehigh.sco or rqvtpz.ini"},
        BadLine{"file trace.jsonl QUJD", "bikehigh.sco or rqvtpz.ini"},
        BadLine{"file rqvtpz.ini QU=D", "not base64"}, BadLine{"file rqvtpz.ini QUJ", "not base64"},
        BadLine{"file rqvtpz.ini QU*D", "not base64"},
        BadLine{"file rqvtpz.ini QUJD QUJD", "base64"}, BadLine{"master 2", "master needs 1"},
        BadLine{"master yes", "master needs 1"}, BadLine{"master", "moment and a key"},
        BadLine{"master 1 1", "one key"}, BadLine{"rules -1", "rules needs"},
        BadLine{"rules 1000000001", "rules needs"}, BadLine{"rules one", "rules needs"},
        BadLine{"program 2.1.0;rm", "program needs"},
        BadLine{"program 123456789012345678901234567890123", "program needs"},
        BadLine{"program \x1b]0;x\a", "program needs"}));

// What a recording adds to a script: where the retrace counter starts, where a replay
// stops, and the data files as they were when it began.
TEST(KeyScript, ReadsTheStartTickTheEndAndTheFiles) {
    std::string error;
    // The length of 7 is needed because the text holds a zero byte; without it the string would
    // stop after 5 bytes. Quotes, line ends, zero and 0xff are the bytes most easily lost on the
    // way through a text file.
    std::string records = std::string("\"\x7d\"\r\n\0\xff", 7);
    RecordedFile file{"bikehigh.sco", records};
    auto script = parseKeyScript(
        "seed 1\ntick 418\nend 1094\n" + fileLine(file) + "file rqvtpz.ini -\nt460 enter\n",
        "cut.keys", error);
    ASSERT_TRUE(script) << error;
    EXPECT_EQ(script->startTick, 418);
    EXPECT_EQ(script->end, 1094);
    ASSERT_EQ(script->files.size(), 2u);
    EXPECT_EQ(script->files[0].name, "bikehigh.sco");
    EXPECT_EQ(script->files[0].bytes, records);
    EXPECT_EQ(script->files[1].name, "rqvtpz.ini");
    // A dash in place of the base64 text means an empty file. It still gets an entry in the list,
    // unlike a file that the script does not mention.
    EXPECT_EQ(script->files[1].bytes, "");
    ASSERT_EQ(script->keys.size(), 1u);
    // A script without them has none: older scripts read as they always did.
    script = parseKeyScript("t1 a\n", "old.keys", error);
    ASSERT_TRUE(script) << error;
    EXPECT_FALSE(script->startTick);
    EXPECT_FALSE(script->end);
    EXPECT_TRUE(script->files.empty());
    // The same file twice is a mistake, not a choice of the later one.
    EXPECT_FALSE(parseKeyScript("file rqvtpz.ini -\nfile rqvtpz.ini -\n", "twice.keys", error));
    // The message points at the second of the two lines, where the repetition shows.
    EXPECT_NE(error.find("twice.keys:2: file rqvtpz.ini is given twice"), std::string::npos)
        << error;
}

// The code word's effect as a recording names it, and the tail its replay plays with: the
// recording's word wins over the command line's, and a script without the line plays
// with the command line's as it always did.
TEST(KeyScript, MasterLineDecidesTheTailOfTheReplay) {
    struct Case {
        const char* line;
        std::optional<bool> master;
        const char* given;
        bool playsMaster;
    };
    const Case cases[] = {
        {"master 1\n", true, "", true},
        {"master 1\n", true, "some other words", true},
        {"master 0\n", false, "plumwaxfrogbin", false},
        {"", std::nullopt, "plumwaxfrogbin", true},
        {"", std::nullopt, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line) + "| given '" + c.given + "'");
        std::string error;
        auto script = parseKeyScript(std::string("seed 1\n") + c.line + "t1 a\n", "m.keys", error);
        ASSERT_TRUE(script) << error;
        EXPECT_EQ(script->master, c.master);
        EXPECT_EQ(isMasterCode(tailFor(*script, c.given)), c.playsMaster);
    }
    std::string error;
    EXPECT_FALSE(parseKeyScript("master 1\nmaster 0\n", "twice.keys", error));
    EXPECT_NE(error.find("twice.keys:2: master is given twice"), std::string::npos) << error;
}

// What made a recording and the rules it plays under; a script without them has none.
TEST(KeyScript, ReadsTheProgramAndTheRulesVersions) {
    std::string error;
    auto script = parseKeyScript("program 2.1.0-rc1+deb~1\nrules 7\nt1 a\n", "v.keys", error);
    ASSERT_TRUE(script) << error;
    EXPECT_EQ(script->program, "2.1.0-rc1+deb~1");
    EXPECT_EQ(script->rules, 7);
    script = parseKeyScript("t1 a\n", "old.keys", error);
    ASSERT_TRUE(script) << error;
    EXPECT_FALSE(script->program);
    EXPECT_FALSE(script->rules);
    EXPECT_FALSE(parseKeyScript("rules 1\nrules 2\n", "twice.keys", error));
    EXPECT_NE(error.find("twice.keys:2: rules is given twice"), std::string::npos) << error;
}

TEST(Base64, EveryByteAndEveryLengthReadsBack) {
    std::string all;
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    for (std::size_t length = 0; length <= all.size(); ++length) {
        // Taking the last bytes rather than the first puts high values even into the short
        // strings: length 1 is the byte 255. Lengths 0 to 256 leave all three remainders by 3, and
        // so all three forms of padding.
        std::string bytes = all.substr(all.size() - length);
        std::string text = encodeBase64(bytes);
        EXPECT_EQ(text.size() % 4, 0u);
        // Length 0 matters too: empty text has to decode to an empty string, not count as a
        // failure.
        EXPECT_EQ(decodeBase64(text), bytes) << length;
    }
    EXPECT_EQ(encodeBase64("Man"), "TWFu");
    EXPECT_EQ(encodeBase64("Ma"), "TWE=");
    EXPECT_EQ(encodeBase64("M"), "TQ==");
    // In turn: a length of three; one symbol, whose 6 bits cannot fill a byte; padding in the
    // middle of the text; padding before a symbol; and a line end, which is not skipped.
    for (const char* bad : {"TQ=", "T===", "TQ==TQ==", "TW=u", "TWF\n"}) {
        EXPECT_FALSE(decodeBase64(bad)) << bad;
    }
}

TEST(KeyScript, AMillionKeysIsTheMost) {
    std::string error;
    auto script = parseKeyScript("f1-999999 a\nt5 b\n", "full.keys", error);
    ASSERT_TRUE(script) << error;
    ASSERT_EQ(script->keys.size(), 2u);
    EXPECT_EQ(script->keys[0].count() + script->keys[1].count(), 1'000'000);
    EXPECT_EQ(script->keys.back().key.text(), "b");
    EXPECT_FALSE(parseKeyScript("f1-999999 a\nt5 b\nt6 c\n", "full.keys", error));
    EXPECT_EQ(error.rfind("full.keys:3: too many", 0), 0u) << error;
}

// A key costs one entry of 16 bytes however long its range, and the room made for the
// entries is no more than the lines that may hold them.
TEST(KeyScript, HoldsALineInSixteenBytesAndMakesRoomOnce) {
    EXPECT_LE(sizeof(ScriptKey), 16u);
    std::string text = "seed 1\ntick 40\n# a comment\n\n";
    for (int i = 0; i < 1000; ++i)
        text += "f" + std::to_string(i * 30 + 1) + "-" + std::to_string(i * 30 + 20) + " space\n";
    std::string error;
    auto script = parseKeyScript(text, "long.keys", error);
    ASSERT_TRUE(script) << error;
    EXPECT_EQ(script->keys.size(), 1000u);
    // The `tick` line is counted among the lines that may hold keys: one spare at most.
    EXPECT_LE(script->keys.capacity(), 1001u);
}

// What a script may ask for: a day between keys, a week from the start, a start in the
// first year. Each limit holds at its edge and refuses one retrace past it.
struct Limit {
    const char* text;
    const char* refusal;  // nullptr: the script reads
};

void PrintTo(const Limit& l, std::ostream* os) {
    *os << '"' << l.text << '"';
}

class KeyScriptLimits : public testing::TestWithParam<Limit> {};

TEST_P(KeyScriptLimits, HoldAtTheirEdgeAndRefuseOneRetracePast) {
    std::string error;
    std::optional<KeyScript> script = parseKeyScript(GetParam().text, "limits.keys", error);
    if (!GetParam().refusal) {
        EXPECT_TRUE(script) << error;
        return;
    }
    ASSERT_FALSE(script);
    // One line: the file, the line (the last of the text) and the limit.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    const std::string text = GetParam().text;
    const auto lines = std::count(text.begin(), text.end(), '\n');
    EXPECT_EQ(error.rfind("limits.keys:" + std::to_string(lines) + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(GetParam().refusal), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Edges, KeyScriptLimits,
    testing::Values(
        // A day from the start, then a day after each latest moment.
        Limit{"t5184000 a\n", nullptr},
        Limit{"t5184001 a\n", "more than a day (5184000 retraces) after tick 0"},
        Limit{"f5184000 a\n", nullptr}, Limit{"f5184001 a\n", "after pass 0"},
        Limit{"t100 a\nt5184100 b\n", nullptr}, Limit{"t100 a\nt5184101 b\n", "after tick 100"},
        // The latest, not the line before: a line out of order leaves the latest as it was.
        Limit{"t5000000 a\nt10 b\nt10184000 c\n", nullptr},
        Limit{"t5000000 a\nt10 b\nt10184001 c\n", "after tick 5000000"},
        // A range is keys all along: the day counts from its last pass.
        Limit{"f1-900000 a\nf6084000 b\n", nullptr},
        Limit{"f1-900000 a\nf6084001 b\n", "after pass 900000"},
        // Ticks and passes are counted apart.
        Limit{"t5000000 a\nf5184001 b\n", "after pass 0"},
        // The start is the `tick` line's, wherever it stands.
        Limit{"t5184418 a\ntick 418\n", nullptr}, Limit{"tick 418\nt5184419 a\n", "after tick 418"},
        // A week in all: a run of days, each within a day of the last.
        Limit{"t5184000 a\nt10368000 a\nt15552000 a\nt20736000 a\nt25920000 a\nt31104000 "
              "a\nt36288000 a\n",
              nullptr},
        Limit{"t5184000 a\nt10368000 a\nt15552000 a\nt20736000 a\nt25920000 a\nt31104000 "
              "a\nt36288001 a\n",
              "more than a week (36288000 retraces) after the start (tick 0)"},
        Limit{"f5184000 a\nf10368000 a\nf15552000 a\nf20736000 a\nf25920000 a\nf31104000 "
              "a\nf36288000 a\n",
              nullptr},
        Limit{"f5184000 a\nf10368000 a\nf15552000 a\nf20736000 a\nf25920000 a\nf31104000 "
              "a\nf36288001 a\n",
              "after the start (pass 0)"},
        // A million keys in all, each of a range counted, whatever the moments allow.
        Limit{"f1-36288000 a\n", "too many keys"},
        Limit{"f36287000-36288001 a\n",
              "more than a week (36288000 retraces) after the start (pass 0)"},
        Limit{"end 36288000\n", nullptr}, Limit{"end 36288001\n", "more than a week"},
        Limit{"tick 1000\nend 36289000\n", nullptr},
        Limit{"tick 1000\nend 36289001\n", "after the start (tick 1000)"},
        Limit{"end 9223372036854775807\n", "more than a week"},
        // A cut run starts within its first year.
        Limit{"tick 1892160000\n", nullptr}, Limit{"tick 1892160001\n", "first year"},
        Limit{"tick 9223372036854775000\n", "first year"},
        // The largest numbers that read are refused, not wrapped or saturated.
        Limit{"t9223372036854775807 enter\n", "more than a week"},
        Limit{"f9223372036854775806-9223372036854775807 b\n", "more than a week"}));

TEST(KeyScript, ErrorsShowTheScriptsBytesEscaped) {
    struct Case {
        std::string line, shown;
    };
    const Case cases[] = {
        {"t1 \x1b]0;OWNED\a", "unknown key '\\x1b]0;OWNED\\x07'"},
        {std::string("t1 a\0b", 6), "unknown key 'a\\x00b'"},
        {std::string("\x1b[2J\0", 5), "found '\\x1b[2J\\x00'"},
        {"seed \x9b"
         "31m",
         "found '\\x9b31m'"},
        {"file \x1b]0;X\a QUJD", "found '\\x1b]0;X\\x07'"},
        {"t\xff a", "bad moment 't\\xff'"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(parseKeyScript(c.line + "\n", "bad.keys", error)) << c.shown;
        EXPECT_NE(error.find(c.shown), std::string::npos) << error;
        for (char b : error)
            EXPECT_TRUE(static_cast<unsigned char>(b) >= 0x20 && b != 0x7f) << error;
    }
}

TEST(KeyNames, EveryKeyTextHasANameThatReadsBack) {
    // Covers all 256 single bytes and the same 256 after a zero byte. Names have to keep the two
    // kinds apart, and bytes from 128 up have to be read as unsigned, since char may be signed.
    for (int c = 0; c < 256; ++c) {
        std::string plain(1, static_cast<char>(c));
        std::string extended{'\0', static_cast<char>(c)};
        for (const std::string& key : {plain, extended}) {
            auto back = keyFromName(keyName(key));
            ASSERT_TRUE(back) << keyName(key);
            EXPECT_EQ(*back, key) << keyName(key);
        }
    }
    EXPECT_EQ(keyName(" "), "space");
    EXPECT_EQ(keyName(std::string{'\0', 77}), "right");
    EXPECT_EQ(keyName("#"), "chr:35");  // '#' would start a comment
}

TEST(KeyNames, ClockTextReadsBackToTheSameSeconds) {
    // Compared exactly, not nearly: a text cut to six digits would turn 12345.678901234567 into
    // 12345.7 and a replay would start at another time.
    for (double t : {0.0, 43200.5, 12345.678901234567, 86399.99999999}) {
        EXPECT_EQ(std::stod(formatClock(t)), t);
    }
}

}  // namespace
