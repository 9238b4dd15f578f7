// Scripts and command lines from outside, through the real program: hostile key scripts
// end at once with one line naming the file, the line and the limit; every output asked
// for is made or reported; and a script's memory stays within its size.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scenario/harness.h"

namespace fs = std::filesystem;

namespace {

// Runs moxyl headless in `game`'s folder, under `limit` (a command put before it, such as
// prlimit), and never longer than a minute: a script that asks for a run without end
// fails its test instead of holding the suite.
Outcome playScript(GameFolder& game, const std::string& script,
                   const std::vector<std::string>& args, const std::string& limit = "") {
    game.write("play.keys", script);
    std::string command =
        "timeout 60 " + limit + " " + shellQuote(MOXYL_BINARY) + " --headless --script play.keys";
    for (const std::string& a : args) command += " " + shellQuote(a);
    return runIn(game.path(""), command);
}

std::size_t linesOf(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// --- Hostile scripts ------------------------------------------------------------------

struct Hostile {
    const char* name;
    std::string script;
    std::vector<std::string> args;
    int status;
    std::string says;  // part of standard error
};

void PrintTo(const Hostile& h, std::ostream* os) {
    *os << h.name;
}

class HostileScripts : public testing::TestWithParam<Hostile> {};

TEST_P(HostileScripts, EndPromptlyWithOneLineNamingTheFileTheLineAndTheLimit) {
    const Hostile& h = GetParam();
    GameFolder game;
    Outcome run = playScript(game, h.script, h.args);
    EXPECT_EQ(run.status, h.status) << run.err;
    EXPECT_NE(run.err.find(h.says), std::string::npos) << run.err;
    // One line, and nothing on it a terminal would act on.
    EXPECT_EQ(linesOf(run.err), 1u) << run.err;
    for (char c : run.err) {
        EXPECT_TRUE(c == '\n' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f)) << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, HostileScripts,
    testing::Values(
        // Once the retrace counter overflowed and the run wrote trace lines until the
        // disk filled; now the start is held to the first year.
        Hostile{"StartAtTheLargestTick",
                "tick 9223372036854775807\n",
                {"--max-ticks", "100"},
                2,
                "moxyl: play.keys:1: tick 9223372036854775807: a run starts within its first "
                "year, at tick 1892160000 at the latest"},
        Hostile{"StartNearTheLargestTick",
                "tick 9223372036854775000\n",
                {},
                2,
                "play.keys:1: tick 9223372036854775000: a run starts within its first year"},
        Hostile{"KeyAtTheLargestTick",
                "seed 1\nt9223372036854775807 enter\n",
                {},
                2,
                "play.keys:2: t9223372036854775807: more than a week (36288000 retraces) after "
                "the start (tick 0)"},
        Hostile{"KeyAfterADayOfNothing",
                "seed 1\nt20 enter\nt5184021 enter\n",
                {},
                2,
                "play.keys:3: t5184021: more than a day (5184000 retraces) after tick 20"},
        Hostile{"PassAfterADayOfNothing",
                "f5184001 space\n",
                {},
                2,
                "play.keys:1: f5184001: more than a day (5184000 retraces) after pass 0"},
        Hostile{"EndBeyondTheWeek",
                "tick 60\nend 36288061\n",
                {},
                2,
                "play.keys:2: end 36288061: more than a week (36288000 retraces) after the "
                "start (tick 60)"},
        Hostile{"HugeRange",
                "f1-9223372036854775807 space\n",
                {},
                2,
                "play.keys:1: too many keys in the script (at most 1000000"},
        Hostile{"RangeOverAWeek",
                "f1-100 space\nf36287999-36288001 b\n",
                {},
                2,
                "play.keys:2: f36287999-36288001: more than a week"},
        Hostile{"TickPastWhatReads",
                "t9223372036854775808 a\n",
                {},
                2,
                "play.keys:1: bad moment 't9223372036854775808'"},
        // A terminal's title set through an escape sequence, and a NUL, shown escaped.
        Hostile{"EscapeSequence",
                "t1 \x1b]0;OWNED\a\n",
                {},
                2,
                "moxyl: play.keys:1: unknown key '\\x1b]0;OWNED\\x07'\n"},
        Hostile{"Nul",
                std::string("seed 1\nt1 a\0b\n", 14),
                {},
                2,
                "moxyl: play.keys:2: unknown key 'a\\x00b'\n"},
        Hostile{"NulInTheMoment",
                std::string("t\0\x1b[2J a\n", 9),
                {},
                2,
                "play.keys:1: bad moment 't\\x00\\x1b[2J'"},
        // A million keys from 15 bytes, once 105 MB and an abort under a small limit,
        // is one entry; --max-ticks ends it.
        Hostile{"MillionKeyRange",
                "f5-999999 space\n",
                {"--max-ticks", "100"},
                0,
                "moxyl: stopped after 100 retraces\n"},
        // The largest start there is: the run goes on from it and ends where it should.
        Hostile{"StartAtTheLastAllowedTick",
                "seed 1\ntick 1892160000\nt1892160030 enter\n",
                {"--max-ticks", "1892160200"},
                0,
                "moxyl: stopped after 1892160200 retraces\n"}));

// --watch plays the same script through the same limits, headless or in a window.
TEST(HostileScripts, AWatchedRecordingIsHeldToTheSameLimits) {
    GameFolder game;
    game.write("run.keys", "seed 1\ntick 9223372036854775807\nt9223372036854775807 enter\n");
    Outcome run = runIn(game.path(""), "timeout 60 " + shellQuote(MOXYL_BINARY) +
                                           " --headless --watch run.keys --max-ticks 100");
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("run.keys:2: tick 9223372036854775807: a run starts within its first"),
              std::string::npos)
        << run.err;
}

// --- Every output accounted for -------------------------------------------------------

struct Outputs {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string says;                // part of standard error
    std::vector<std::string> files;  // left in the folder, beside the game's own
};

void PrintTo(const Outputs& o, std::ostream* os) {
    *os << o.name;
}

class AccountedOutputs : public testing::TestWithParam<Outputs> {};

TEST_P(AccountedOutputs, AreMadeOrReported) {
    const Outputs& o = GetParam();
    GameFolder game;
    Outcome run = playScript(game, "seed 1\nclock 43200\nt20 enter\nf5-12 space\n", o.args);
    EXPECT_EQ(run.status, o.status) << run.err;
    EXPECT_NE(run.err.find(o.says), std::string::npos) << run.err;
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(game.path(""))) {
        const std::string name = e.path().filename().string();
        const bool ours = name == "bikehigh.sco" || name == "rqvtpz.ini" || name == "play.keys" ||
                          name == "out.txt" || name == "err.txt";
        if (!ours) left.push_back(name);
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, o.files);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AccountedOutputs,
    testing::Values(
        Outputs{"ShotNeverReached",
                {"--shot", "t50:early.png", "--shot", "t500:x.png", "--max-ticks", "100"},
                1,
                "moxyl: x.png: no screenshot: the run ended at tick 100 (pass ",
                {"early.png"}},
        Outputs{"ShotOfAPassNeverReached",
                {"--shot", "f100000:x.png", "--max-ticks", "100"},
                1,
                "x.png: no screenshot: the run ended at tick 100",
                {}},
        // Half a clip is not the clip asked for: none is left, not even its temporary file.
        Outputs{"ClipCutShort",
                {"--clip", "t100-t100000:c.gif", "--max-ticks", "500"},
                1,
                "moxyl: c.gif: the run ended at tick 500 (pass ",
                {}},
        Outputs{"ClipNeverBegun",
                {"--clip", "f90000-f90010:c.gif", "--max-ticks", "300"},
                1,
                "c.gif: no clip written: the run ended before its first moment",
                {}},
        Outputs{"ClipWhole",
                {"--clip", "t100-t160:c.gif", "--shot", "f3:s.png", "--max-ticks", "500"},
                0,
                "moxyl: stopped after 500 retraces",
                {"c.gif", "s.png"}},
        Outputs{"ClipOfTwoUnits", {"--clip", "t2000-f5:c.gif"}, 2, "not one of each", {}},
        Outputs{
            "ClipEndingBeforeItsStart", {"--clip", "t50-t10:c.gif"}, 2, "TO comes before FROM", {}},
        Outputs{"OneFileTwoShots",
                {"--shot", "t10:x.png", "--shot", "f3:x.png"},
                2,
                "--shot x.png and --shot x.png: the same file named twice",
                {}},
        Outputs{"OneFileTwoOutputs",
                {"--record", "out.gif", "--clip", "t1-t50:./out.gif"},
                2,
                "--record out.gif and --clip ./out.gif: the same file named twice",
                {}}));

// A run that fails on its own (here: no records file) says why once; the clip it never
// made adds no second message and leaves no file.
TEST(AccountedOutputsOfAFailedRun, SayOneThing) {
    GameFolder game(false);
    Outcome run = playScript(game, "seed 1\nclock 43200\nt20 enter\n", {"--clip", "t0-t100:c.gif"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("bikehigh.sco: cannot read the records file"), std::string::npos)
        << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    for (const auto& e : fs::directory_iterator(game.path(""))) {
        EXPECT_FALSE(e.path().filename().string().starts_with("c.gif")) << e.path();
    }
}

// --- Memory ------------------------------------------------------------------------------

// Under a limit on the address space (prlimit), as a small machine or a container has
// one: a range of a million keys and a million keys on lines of their own play as they
// should, and a script too large for what is left ends with one line and status 1, never
// an abort. (Not under AddressSanitizer, whose shadow memory takes terabytes of address
// space.)
class ScriptMemory : public testing::Test {
protected:
    void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
        GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit allows";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
        GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit allows";
#endif
#endif
        if (std::system("prlimit --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no prlimit";
    }
    static constexpr const char* kLimit = "prlimit --as=67108864";  // 64 MiB
    GameFolder game_;
};

TEST_F(ScriptMemory, AMillionKeysPlayWithinSixtyFourMegabytes) {
    Outcome range = playScript(game_, "seed 1\nf5-999999 space\n", {"--max-ticks", "100"}, kLimit);
    EXPECT_EQ(range.status, 0) << range.err;
    EXPECT_EQ(range.err, "moxyl: stopped after 100 retraces\n");
    // 8.8 MB of lines, sixteen keys a tick: some 16 MB as keys (at 157 bytes a key, the
    // same script once took 157 MB).
    std::string script = "seed 1\n";
    for (int i = 0; i < 1'000'000; ++i) script += "t" + std::to_string(i / 16 + 1) + " a\n";
    Outcome lines = playScript(game_, script, {"--max-ticks", "100"}, kLimit);
    EXPECT_EQ(lines.status, 0) << lines.err;
    EXPECT_EQ(lines.err, "moxyl: stopped after 100 retraces\n");
}

TEST_F(ScriptMemory, AScriptLargerThanTheMemoryLeftEndsWithOneLineAndStatus1) {
    // 60 MB (the largest script read is 64 MiB), more than the limit leaves the program.
    {
        std::ofstream out(game_.path("play.keys"), std::ios::binary);
        const std::string comment = "# " + std::string(97, 'x') + "\n";
        for (int i = 0; i < 600'000; ++i) out << comment;
    }
    Outcome run =
        runIn(game_.path(""), std::string("timeout 60 ") + kLimit + " " + shellQuote(MOXYL_BINARY) +
                                  " --headless --script play.keys");
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "moxyl: play.keys: not enough memory to read the key script\n");
}

}  // namespace
