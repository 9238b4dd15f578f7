// Bytes from a file as messages show them: nothing a terminal would act on gets through.
#include "machine/shown_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Shown {
    std::string bytes;
    const char* shown;
};

void PrintTo(const Shown& s, std::ostream* os) {
    *os << s.shown;
}

class ShownBytes : public testing::TestWithParam<Shown> {};

TEST_P(ShownBytes, KeepsWhatReadsAndEscapesTheRest) {
    EXPECT_EQ(shownBytes(GetParam().bytes), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, ShownBytes,
    testing::Values(
        Shown{"t12 enter", "t12 enter"}, Shown{"", ""},
        // A terminal's title set through an operating system command, and a bell.
        Shown{"\x1b]0;OWNED\a", "\\x1b]0;OWNED\\x07"}, Shown{std::string("a\0b", 3), "a\\x00b"},
        Shown{"\r\n\t\x7f", "\\x0d\\x0a\\x09\\x7f"},
        // The backslash doubles, so that a shown \x1b cannot be told from an escape.
        Shown{"\\x1b", "\\\\x1b"},
        // UTF-8 reads as itself; a byte that is not UTF-8 is escaped alone.
        Shown{"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8f\x8d",
              "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8f\x8d"},
        Shown{"\xff\xfe", "\\xff\\xfe"}, Shown{"\xc3", "\\xc3"}, Shown{"\xc3(", "\\xc3("},
        Shown{"\xe2\x82", "\\xe2\\x82"},
        // Overlong forms, a surrogate and a code past U+10FFFF are not characters.
        Shown{"\xc0\xaf", "\\xc0\\xaf"}, Shown{"\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
        Shown{"\xed\xa0\x80", "\\xed\\xa0\\x80"}, Shown{"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        // The C1 control CSI, a right-to-left override and a line separator.
        Shown{"\xc2\x9b"
              "31m",
              "\\xc2\\x9b"
              "31m"},
        Shown{"\xe2\x80\xae", "\\xe2\\x80\\xae"}, Shown{"\xe2\x80\xa8", "\\xe2\\x80\\xa8"}));

TEST(ShownBytes, EveryByteAloneComesOutPrintable) {
    for (int c = 0; c < 256; ++c) {
        const std::string shown = shownBytes(std::string(1, static_cast<char>(c)));
        for (char s : shown) {
            EXPECT_TRUE(s >= 0x20 && s < 0x7f) << c;
        }
        EXPECT_EQ(shown.size() == 1, c >= 0x20 && c < 0x7f && c != '\\') << c;
    }
}

}  // namespace
