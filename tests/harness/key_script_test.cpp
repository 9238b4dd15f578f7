// Key scripts and key names: what a replay reads, and the errors a bad line gets.
#include "harness/key_script.h"

#include <gtest/gtest.h>

#include "harness/key_names.h"
#include "harness/recorded_files.h"

namespace {

TEST(KeyScript, ReadsSeedClockTicksPassesAndRanges) {
    std::string error;
    // Besides the entries, the text mixes a comment line, a comment after a value, a blank line
    // and one CR LF line end, none of which may disturb the parse.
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
    // The range f101-103 becomes three keys, at passes 101, 102 and 103, and the other five
    // entries give one each: 3 + 5 = 8. They stay in the order of the text, not sorted by moment,
    // so "Q" at tick 13 comes sixth, after the pass keys.
    ASSERT_EQ(script->keys.size(), 8u);
    EXPECT_EQ(script->keys[0].at, 12);
    EXPECT_FALSE(script->keys[0].atPass);
    EXPECT_EQ(script->keys[0].key, "\r");
    EXPECT_TRUE(script->keys[1].atPass);
    EXPECT_EQ(script->keys[1].key, " ");
    EXPECT_EQ(script->keys[2].at, 101);
    EXPECT_EQ(script->keys[4].at, 103);
    EXPECT_EQ(script->keys[4].key, "b");
    EXPECT_EQ(script->keys[5].key, "Q");
    // A chr: key is a single byte, here a zero byte, which needs the length given because a plain
    // literal would end at it. An ext: key is two bytes, a zero and then the code.
    EXPECT_EQ(script->keys[6].key, std::string(1, '\0'));
    EXPECT_EQ(script->keys[7].key, (std::string{'\0', 59}));
}

// A faulty line and a piece of the message it has to produce.
struct BadLine {
    const char* text;
    const char* mentions;
};

void PrintTo(const BadLine& b, std::ostream* os) { *os << '"' << b.text << '"'; }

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

// Several values lie just past a bound: chr:256 does not fit a byte, and 9223372036854775808 is
// one more than the largest signed 64-bit number. A clock of 90000 is beyond the 86400 seconds of
// a day. In the base64 cases QU=D has padding before its end, QUJ is not a multiple of four
// characters long, and QU*D holds a character outside the alphabet.
INSTANTIATE_TEST_SUITE_P(
    Lines, KeyScriptErrors,
    testing::Values(BadLine{"t12", "moment and a key"}, BadLine{"t12 bogus", "unknown key"},
                    BadLine{"x12 a", "unknown entry"}, BadLine{"tq a", "bad moment"},
                    BadLine{"t-3 a", "range"}, BadLine{"f0 a", "passes from 1"},
                    BadLine{"f9-3 a", "bad moment"}, BadLine{"f1-x a", "bad range"},
                    BadLine{"t1 a b", "one key"}, BadLine{"seed -1", "seed"},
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
                    BadLine{"file rqvtpz.ini QU=D", "not base64"},
                    BadLine{"file rqvtpz.ini QUJ", "not base64"},
                    BadLine{"file rqvtpz.ini QU*D", "not base64"},
                    BadLine{"file rqvtpz.ini QUJD QUJD", "base64"}));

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
    // 999,999 keys from the range and one more make exactly 1,000,000, which is still accepted.
    // With a third line the error names that line, where the limit is passed, and not the long
    // range before it.
    auto script = parseKeyScript("f1-999999 a\nt5 b\n", "full.keys", error);
    ASSERT_TRUE(script) << error;
    EXPECT_EQ(script->keys.size(), 1'000'000u);
    EXPECT_EQ(script->keys.back().key, "b");
    EXPECT_FALSE(parseKeyScript("f1-999999 a\nt5 b\nt6 c\n", "full.keys", error));
    EXPECT_EQ(error.rfind("full.keys:3: too many", 0), 0u) << error;
}

TEST(KeyScript, MomentsReachTheLargestNumberThatReads) {
    std::string error;
    // The range ends at the largest 64-bit number, so expanding it must stop without stepping past
    // the last pass, as one more increment would overflow.
    auto script = parseKeyScript("t9223372036854775807 a\nf9223372036854775806-9223372036854775807 b\n",
                                 "end.keys", error);
    ASSERT_TRUE(script) << error;
    ASSERT_EQ(script->keys.size(), 3u);
    EXPECT_EQ(script->keys[0].at, INT64_MAX);
    EXPECT_EQ(script->keys[1].at, INT64_MAX - 1);
    EXPECT_EQ(script->keys[2].at, INT64_MAX);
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
