// The verifier's line and status turned into what the board keeps.
#include "board/verdict.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace {

// Feeds board::judge hand-made results of a verifier process and checks the outcome it returns.
// The helper line() writes the verifier's JSON line and exited() wraps it as the output of a
// process that ended by itself; the kill tests fill in a ChildResult directly. An accepted run
// must yield its entries, and a refused one must yield no entries and a reason that says what was
// wrong.
const std::string digest(64, 'a');

// The members in extra follow the built-in ones, so a key given there stands twice in the object.
// The tests count on the later one winning: a second digest of ABC gets the line refused. The
// newline belongs to the result, so two calls joined make two lines.
std::string line(const std::string& verdict, const std::string& extra = "") {
    return "{\"verdict\":\"" + verdict +
           "\",\"reason\":\"r\",\"program\":\"2.1.0\",\"rules\":3,\"master\":false,"
           "\"mode\":\"sim\",\"speed\":1,\"fastest\":false,\"games\":[{\"mode\":\"arcade\","
           "\"speed\":1,\"fastest\":false,\"score\":10},{\"mode\":\"arcade\",\"speed\":1,"
           "\"fastest\":false,\"score\":30},{\"mode\":\"sim\",\"speed\":4,\"fastest\":true,"
           "\"score\":20}],\"bestTrick\":{\"mode\":\"sim\",\"score\":7,\"flips\":1},\"ticks\":5,"
           "\"passes\":3,\"scriptedByPass\":true,\"digest\":\"" +
           digest + "\"" + extra + "}\n";
}

board::ChildResult exited(int status, std::string out) {
    board::ChildResult c;
    c.started = true;
    c.exitStatus = status;
    c.out = std::move(out);
    return c;
}

TEST(Verdict, AVerifiedRunGivesItsBestGamePerModeAndItsBestTrick) {
    board::Outcome o = board::judge(exited(0, line("verified")), {});
    ASSERT_TRUE(o.verified) << o.reason;
    EXPECT_EQ(o.digest, digest);
    EXPECT_EQ(o.program, "2.1.0");
    EXPECT_EQ(o.rules, 3);
    EXPECT_TRUE(o.scriptedByPass);
    // Two arcade games (10 and 30) and one sim game shrink to one entry per mode, and the trick
    // makes the third. The assertion stops the test before the indexing below could run past the
    // end.
    ASSERT_EQ(o.entries.size(), 3u);
    EXPECT_EQ(o.entries[0].mode, "arcade");
    EXPECT_EQ(o.entries[0].score, 30);
    EXPECT_EQ(o.entries[1].mode, "sim");
    EXPECT_EQ(o.entries[1].score, 20);
    // The run as a whole says speed 1 and not fastest, so 4 and true can only come from the sim
    // game's own record.
    EXPECT_EQ(o.entries[1].speed, 4);
    EXPECT_TRUE(o.entries[1].fastest);
    EXPECT_EQ(o.entries[2].kind, "trick");
    EXPECT_EQ(o.entries[2].score, 7);
    EXPECT_NE(o.entries[2].trick.find("\"flips\":1"), std::string::npos);
}

// Fields of the wrong type count as absent; none of them stops the verifier's thread.
TEST(Verdict, TakesFieldsOfTheWrongTypeAsAbsent) {
    // Each key in the extra text overrides a good value from line(), so a default in the outcome
    // shows that the bad value was dropped and not converted: rules as the string "3" gives 0, not
    // 3.
    board::Outcome o =
        board::judge(exited(0, line("verified",
                                    ",\"master\":1,\"fastest\":\"yes\",\"speed\":\"fast\","
                                    "\"scriptedByPass\":null,\"program\":[],\"rules\":\"3\"")),
                     {});
    ASSERT_TRUE(o.verified) << o.reason;
    EXPECT_FALSE(o.master);
    EXPECT_FALSE(o.scriptedByPass);
    EXPECT_EQ(o.program, "");
    EXPECT_EQ(o.rules, 0);
    // The last entry is the best trick, which has no speed of its own and takes the run's. The
    // run's speed is "fast" here, hence 0.
    EXPECT_EQ(o.entries.back().speed, 0);
    EXPECT_FALSE(o.entries.back().fastest);
}

// The reason is a fragment to be found in the full message, so the wording around it may change.
struct Refusal {
    int status;
    std::string out;
    const char* reason;
};

void PrintTo(const Refusal& r, std::ostream* os) {
    *os << "status " << r.status << ": " << r.reason;
}

class VerdictRefuses : public testing::TestWithParam<Refusal> {};

TEST_P(VerdictRefuses, WithTheReason) {
    board::Outcome o = board::judge(exited(GetParam().status, GetParam().out), {});
    EXPECT_FALSE(o.verified);
    EXPECT_TRUE(o.entries.empty());
    EXPECT_NE(o.reason.find(GetParam().reason), std::string::npos) << o.reason;
}

// Status and verdict word must match: 0 goes with verified, 2 with malformed, 3 with mismatch or
// rules, and crossed pairs "disagree". The handwritten objects are otherwise well formed up to the
// member under test, so that the expected complaint is the one reached: the "best trick" case has
// an empty games list, which passes.
INSTANTIATE_TEST_SUITE_P(
    Cases, VerdictRefuses,
    testing::Values(
        Refusal{2, line("malformed"), "malformed: r"}, Refusal{3, line("mismatch"), "mismatch: r"},
        Refusal{3, line("rules"), "rules: r"}, Refusal{2, line("verified"), "disagree"},
        Refusal{0, line("mismatch"), "disagree"}, Refusal{0, line("approved"), "unknown"},
        Refusal{0, "", "without its one line"},
        Refusal{0, line("verified") + line("verified"), "without its one line"},
        Refusal{0, "verified\n", "not a JSON object"}, Refusal{0, "[1]\n", "not a JSON object"},
        Refusal{0, line("verified", ",\"digest\":\"ABC\""), "no trace digest"},
        Refusal{0,
                "{\"verdict\":\"verified\",\"digest\":\"" + digest +
                    "\",\"games\":[{\"mode\":\"moon\",\"score\":1}],\"bestTrick\":null}\n",
                "mode or score"},
        Refusal{0, "{\"verdict\":\"verified\",\"digest\":\"" + digest + "\"}\n", "games"},
        Refusal{0,
                "{\"verdict\":\"verified\",\"digest\":\"" + digest +
                    "\",\"games\":[5],\"bestTrick\":null}\n",
                "mode or score"},
        Refusal{0,
                "{\"verdict\":\"verified\",\"digest\":\"" + digest +
                    "\",\"games\":[],\"bestTrick\":\"big\"}\n",
                "best trick"}));

TEST(Verdict, AKilledVerifierNamesTheLimitItRanInto) {
    // The 20 s and 30 s expected below are the defaults of SandboxLimits; changing those defaults
    // means changing these texts.
    board::SandboxLimits limits;
    board::ChildResult c;
    c.started = true;
    c.signal = SIGXCPU;
    EXPECT_NE(board::judge(c, limits).reason.find("CPU limit (20 s)"), std::string::npos);
    c.signal = SIGXFSZ;
    EXPECT_NE(board::judge(c, limits).reason.find("write a file"), std::string::npos);
    c.signal = SIGABRT;
    c.err = "terminate called after throwing an instance of 'std::bad_alloc'\n";
    // Compared whole: the signal's name, then the error output without its final newline.
    EXPECT_EQ(board::judge(c, limits).reason,
              "the verifier crashed (SIGABRT): terminate called after throwing an instance of "
              "'std::bad_alloc'");
    // The result is reused, so the signal is cleared to leave the timeout as the only cause.
    c.signal = 0;
    c.timedOut = true;
    EXPECT_NE(board::judge(c, limits).reason.find("within 30 s"), std::string::npos);
}

// The verifier's messages reach the reason escaped: no escape sequence for a terminal.
TEST(Verdict, ShowsTheVerifiersBytesEscaped) {
    board::ChildResult c = exited(2, "");
    c.err = "bad byte \x1b[31m\xff here\n";
    EXPECT_NE(board::judge(c, {}).reason.find("bad byte \\x1b[31m\\xff here"), std::string::npos);
}

}  // namespace
