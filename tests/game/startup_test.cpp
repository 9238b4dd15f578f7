// The hidden code word on the command line.
#include <gtest/gtest.h>

#include "game/startup.h"

namespace {

// One text from the command line and whether it has to count as the code word.
struct Tail {
    const char* text;
    bool master;
};

// GoogleTest finds this by the type of its argument and prints the text in failure messages
// instead of the bytes of the struct.
void PrintTo(const Tail& t, std::ostream* os) { *os << '"' << t.text << '"'; }

class MasterCode : public testing::TestWithParam<Tail> {};

TEST_P(MasterCode, MatchesOnlyTheWholeWordAtTheStart) {
    EXPECT_EQ(isMasterCode(GetParam().text), GetParam().master) << '"' << GetParam().text << '"';
}

// Leading spaces are skipped, but a leading tab is not. Case is ignored, and so is what follows
// the word, even with no space between. A space inside the word, or its last letter missing,
// breaks the match.
INSTANTIATE_TEST_SUITE_P(Tails, MasterCode,
                         testing::Values(Tail{"plumwaxfrogbin", true}, Tail{"PLUMWAXFROGBIN", true},
                                         Tail{"   plumwaxfrogbin", true},
                                         Tail{"plumwaxfrogbinXYZ more", true},
                                         Tail{"PlUmWaXfRoGbIn", true}, Tail{"plumwax", false},
                                         Tail{"", false}, Tail{"   ", false},
                                         Tail{"plumwaxfrogbi", false},
                                         Tail{"plumwax frogbin", false},
                                         Tail{"xplumwaxfrogbin", false},
                                         Tail{"\tplumwaxfrogbin", false}));

}  // namespace
