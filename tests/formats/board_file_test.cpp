// board.txt: the board's address and the names held on boards, each with its token; a
// line of another form named with its number and why.
#include "formats/board_file.h"

#include <gtest/gtest.h>

namespace {

// Checks how board settings are read from text, written back and looked up by address.
// readBoardFile gives either the settings or nothing plus a cause, and playerOn finds the player
// held for one board. The later tests try the rules for addresses, tokens and names, which keep a
// written file readable again.
const std::string kToken(64, 'a');

TEST(BoardFile, ReadsTheAddressAndEachBoardsPlayer) {
    std::string cause;
    std::optional<BoardSettings> s = readBoardFile(
        "# mine\r\n"
        "board   https://board.example.org\r\n"
        "\n"
        "player http://127.0.0.1:8080 " + kToken + "  Ada  Lovelace  # first\n"
        "player http://127.0.0.1:9000/ tok-2 Bo\n"
        "player http://127.0.0.1:8080/ tok-3 Cy\n",
        cause);
    ASSERT_TRUE(s) << cause;
    EXPECT_EQ(s->board, "https://board.example.org/");
    ASSERT_EQ(s->players.size(), 2u);  // the later line for a board replaces the earlier
    const BoardPlayer* p = playerOn(*s, "http://127.0.0.1:8080/");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->token, "tok-3");
    EXPECT_EQ(p->name, "Cy");
    EXPECT_EQ(playerOn(*s, "http://127.0.0.1:9000/")->name, "Bo");
    // Another port is another board, and a board without a player gives a null pointer.
    EXPECT_EQ(playerOn(*s, "http://127.0.0.1:9001/"), nullptr);
}

TEST(BoardFile, NamesWithBlanksAndTheAddressSurviveTheWayBack) {
    BoardSettings s;
    s.board = "http://10.0.0.2:8080/";
    // The two blanks inside the name are deliberate: reading back must not squeeze them into one.
    keepPlayer(s, {"http://10.0.0.2:8080/", kToken, "Ada  Lovelace"});
    keepPlayer(s, {"https://b.example/", "t", "Bo-1_x"});
    std::string cause;
    std::optional<BoardSettings> back = readBoardFile(boardFileText(s), cause);
    ASSERT_TRUE(back) << cause;
    EXPECT_EQ(back->board, s.board);
    ASSERT_EQ(back->players.size(), 2u);
    EXPECT_EQ(playerOn(*back, "http://10.0.0.2:8080/")->name, "Ada  Lovelace");
    EXPECT_EQ(playerOn(*back, "http://10.0.0.2:8080/")->token, kToken);
    EXPECT_EQ(playerOn(*back, "https://b.example/")->token, "t");
    // Empty text is valid and gives settings without players, not a failure.
    EXPECT_EQ(readBoardFile("", cause)->players.size(), 0u);
}

TEST(BoardFile, ALineOfAnotherFormIsNamedWithWhy) {
    struct Case {
        std::string text, cause;
    };
    const Case cases[] = {
        {"boards http://a/\n", "line 1: 'boards' is neither 'board' nor 'player'"},
        {"\nboard ftp://a/\n", "line 2: 'ftp://a/' is not a board's address"},
        {"board http://a/ http://b/\n", "line 1: more than an address after 'board'"},
        {"board\n", "line 1: '' is not a board's address"},
        {"board http:///x\n", "line 1: 'http:///x' is not a board's address"},
        {"player http://a/ " + kToken + "\n", "line 1: 'player' takes the board's address"},
        {"player http://a/ to\x01ken Ada\n", "line 1: 'player' takes the board's address"},
        {"player a " + kToken + " Ada\n", "line 1: 'a' is not a board's address"},
        {"player http://a/ " + kToken + " A\x03d\x7f\n",
         "line 1: a name with a control character in it"},
    };
    for (const Case& c : cases) {
        std::string cause;
        EXPECT_FALSE(readBoardFile(c.text, cause)) << c.text;
        // Only the start is compared, so a cause may go on after the text in the table.
        EXPECT_TRUE(cause.starts_with(c.cause)) << c.text << " gave: " << cause;
    }
}

TEST(BoardFile, AddressesEndInOneSlash) {
    std::string cause;
    EXPECT_EQ(boardAddress("http://127.0.0.1:8080", cause), "http://127.0.0.1:8080/");
    EXPECT_EQ(boardAddress("https://b.example/moxyl//", cause), "https://b.example/moxyl/");
    // Refused here are an empty text, a missing scheme, a missing host, schemes other than http
    // and https, and blanks or line breaks inside the address.
    for (const char* bad : {"", "127.0.0.1:8080", "http://", "file:///etc/passwd",
                            "http://a b/", "http://a/\r\nX: y", "gopher://a/"}) {
        EXPECT_FALSE(boardAddress(bad, cause)) << bad;
    }
}

// A blank would end the token early, and a line break would start a new line of the file.
TEST(BoardFile, OnlyTokensAndNamesTheFileCanHoldAreKept) {
    EXPECT_TRUE(isBoardToken(kToken));
    EXPECT_FALSE(isBoardToken(""));
    EXPECT_FALSE(isBoardToken("ab cd"));
    EXPECT_FALSE(isBoardToken("ab\ncd"));
    EXPECT_TRUE(isKeepableName("Ada Lovelace"));
    EXPECT_TRUE(isKeepableName("Ｆｕｌｌ"));
    // Blanks at either end would be lost between the fields, '#' would start a comment, and the
    // line break would turn the rest of the name into a player line of its own.
    for (const char* bad : {"", " Ada", "Ada ", "Ada\nplayer x", "A#b", "A\x1b[2Jb"}) {
        EXPECT_FALSE(isKeepableName(bad)) << bad;
    }
}

}  // namespace
