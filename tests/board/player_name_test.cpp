#include "board/player_name.h"

#include <gtest/gtest.h>

namespace {

struct Name {
    const char* raw;
    bool ok;
    const char* name;  // as the board shows it, when taken
    const char* key;   // what it is unique as
};

void PrintTo(const Name& n, std::ostream* os) {
    // One line whatever the bytes: the test list is read a line a test.
    for (const char* c = n.raw; *c; ++c) {
        unsigned char b = static_cast<unsigned char>(*c);
        if (b >= 0x20 && b < 0x7f) {
            *os << *c;
        } else {
            const char* digits = "0123456789abcdef";
            *os << "\\x" << digits[b >> 4] << digits[b & 15];
        }
    }
    *os << (n.ok ? " taken" : " refused");
}

class PlayerNames : public testing::TestWithParam<Name> {};

TEST_P(PlayerNames, FollowTheRulesAfterNormalisation) {
    board::PlayerName n = board::checkPlayerName(GetParam().raw);
    EXPECT_EQ(n.ok, GetParam().ok) << GetParam().raw << ": " << n.error;
    if (GetParam().ok) {
        EXPECT_EQ(n.name, GetParam().name);
        EXPECT_EQ(n.key, GetParam().key);
    } else {
        EXPECT_FALSE(n.error.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlayerNames,
    testing::Values(Name{"Ada", true, "Ada", "ada"},
                    Name{"ada lovelace_1-", true, "ada lovelace_1-", "ada lovelace_1-"},
                    // Full-width letters are the same letters after NFKC.
                    Name{"\xef\xbc\xa1\xef\xbd\x84\xef\xbd\x81", true, "Ada", "ada"},
                    // A decomposed é composes; German sharp s folds to ss for uniqueness.
                    Name{"Jose\xcc\x81", true, "Jos\xc3\xa9", "jos\xc3\xa9"},
                    Name{"Stra\xc3\x9f"
                         "e",
                         true,
                         "Stra\xc3\x9f"
                         "e",
                         "strasse"},
                    Name{"\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd", true,
                         "\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd", "\xd0\xb8\xd0\xb2\xd0\xb0\xd0\xbd"},
                    Name{"abcdefghijklmnop", true, "abcdefghijklmnop", "abcdefghijklmnop"},
                    Name{"ab", false, "", ""}, Name{"abcdefghijklmnopq", false, "", ""},
                    // U+FDFA is one character that NFKC makes eighteen.
                    Name{"\xef\xb7\xba", false, "", ""}, Name{"<script>", false, "", ""},
                    Name{"Robert'); DROP TABLE players;--", false, "", ""},
                    Name{"a\"b\"c", false, "", ""}, Name{" Ada", false, "", ""},
                    Name{"Ada ", false, "", ""}, Name{"Ada\xad", false, "", ""},
                    Name{"Ada\xc2\xad", false, "", ""}, Name{"A\td", false, "", ""},
                    Name{"Ad\na", false, "", ""},
                    Name{"Ad\xe2\x80\x8b"
                         "a",
                         false, "", ""},  // zero-width space
                    Name{"Z\xcc\xb5\xcc\xa1"
                         "al",
                         false, "", ""},  // marks that compose with nothing
                    Name{"\xf0\x9f\x98\x80\xf0\x9f\x98\x80\xf0\x9f\x98\x80", false, "", ""},
                    Name{"\xc0\xaf\xc0\xaf\xc0\xaf", false, "", ""}));

TEST(PlayerNames, AreTheSameWhateverTheirCase) {
    EXPECT_EQ(board::checkPlayerName("ADA").key, board::checkPlayerName("ada").key);
    EXPECT_EQ(board::checkPlayerName("\xef\xbc\xa1"
                                     "da")
                  .key,
              board::checkPlayerName("aDA").key);
    EXPECT_NE(board::checkPlayerName("Ada").key, board::checkPlayerName("Ad a").key);
}

}  // namespace
