// The command line: options, the shot requests, the tail, and the errors.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "scratch_folder.h"

namespace {

// Runs parseCommandLine in process on literal argument lists and compares the parsed fields, the
// exit status and, for refused outputs, the message on stderr. This helper puts a program name in
// front as argv[0] and swallows both output streams, so help and error text stay out of the test
// log; tests that check wording call parseCommandLine themselves and keep the text. A result that
// holds a line is a command line to run, while an empty one comes with status 0 after help or
// version and status 2 after a refusal.
ParsedCommandLine parse(std::vector<const char*> args) {
    args.insert(args.begin(), "moxyl");
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    ParsedCommandLine parsed = parseCommandLine(static_cast<int>(args.size()), args.data());
    // The text is dropped, but the calls are needed: GoogleTest allows one capture per stream at a
    // time, so a capture left open here would abort the next test that starts one.
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    return parsed;
}

TEST(CommandLine, ReadsEveryOptionAndJoinsTheTail) {
    // Each option with a value takes the one word after it, so r.keys belongs to --record and the
    // tail begins at PLUMWAX.
    ParsedCommandLine p = parse({"--headless",  "--seed",  "7",       "--clock",   "43200.5",
                                 "--max-ticks", "600",     "--shot",  "t10:a.png", "--shot",
                                 "f3:b.png",    "--trace", "t.jsonl", "--script",  "s.keys",
                                 "--record",    "r.keys",  "PLUMWAX", "frogbin",   "now"});
    // ASSERT stops the test here when the parse failed; going on would dereference an empty
    // optional.
    ASSERT_TRUE(p.line);
    const CommandLine& c = *p.line;
    EXPECT_TRUE(c.headless);
    EXPECT_EQ(c.seed, 7u);
    // 43200.5 has an exact binary form, so plain equality works without a tolerance.
    EXPECT_EQ(c.clock, 43200.5);
    EXPECT_EQ(c.maxTicks, 600);
    ASSERT_EQ(c.shots.size(), 2u);
    // The letter before the number picks the unit: t10 counts ticks and leaves atPass false, f3
    // counts passes and sets it.
    EXPECT_FALSE(c.shots[0].atPass);
    EXPECT_EQ(c.shots[0].at, 10);
    EXPECT_EQ(c.shots[0].file, "a.png");
    EXPECT_TRUE(c.shots[1].atPass);
    EXPECT_EQ(c.trace, "t.jsonl");
    EXPECT_EQ(c.script, "s.keys");
    EXPECT_EQ(c.record, "r.keys");
    // The leftover words are joined with single blanks and keep their case; nothing is folded to
    // capitals here.
    EXPECT_EQ(c.tail, "PLUMWAX frogbin now");
    EXPECT_FALSE(c.contrast);
}

TEST(CommandLine, ContrastIsAViewOptionBesideTheOthers) {
    // --contrast is a bare flag: were it to take a value, it would swallow --scale, and the 2
    // would end up in the tail.
    ParsedCommandLine p = parse({"--contrast", "--scale", "2", "PLUMWAX"});
    ASSERT_TRUE(p.line);
    EXPECT_TRUE(p.line->contrast);
    EXPECT_EQ(p.line->scale, 2);
    EXPECT_EQ(p.line->tail, "PLUMWAX");
}

// The code word may stand before, between or after the options; each --shot takes
// exactly its one value, so a word after it is the tail, not a bad screenshot.
class CommandLineOrder : public testing::TestWithParam<std::vector<const char*>> {};

// Every parameter holds the same options in another order, so one set of expectations serves them
// all.
TEST_P(CommandLineOrder, KeepsEveryShotAndTheCodeWord) {
    ParsedCommandLine p = parse(GetParam());
    ASSERT_TRUE(p.line);
    EXPECT_EQ(p.status, 0);
    const CommandLine& c = *p.line;
    EXPECT_EQ(c.tail, "plumwaxfrogbin");
    // In the third order the code word follows t1:a.png directly. A --shot that took several
    // values would read it as a second request and fail the parse.
    ASSERT_EQ(c.shots.size(), 2u);
    EXPECT_EQ(c.shots[0].file, "a.png");
    EXPECT_EQ(c.shots[0].at, 1);
    EXPECT_FALSE(c.shots[0].atPass);
    EXPECT_EQ(c.shots[1].file, "b.png");
    EXPECT_EQ(c.shots[1].at, 2);
    EXPECT_TRUE(c.shots[1].atPass);
    EXPECT_TRUE(c.headless);
    EXPECT_EQ(c.seed, 5u);
}

// The code word comes last, first, between the two shots, and between a shot and --seed; the last
// case also joins the values to their options with an equals sign.
INSTANTIATE_TEST_SUITE_P(
    Orders, CommandLineOrder,
    testing::Values(std::vector<const char*>{"--headless", "--seed", "5", "--shot", "t1:a.png",
                                             "--shot", "f2:b.png", "plumwaxfrogbin"},
                    std::vector<const char*>{"plumwaxfrogbin", "--headless", "--seed", "5",
                                             "--shot", "t1:a.png", "--shot", "f2:b.png"},
                    std::vector<const char*>{"--shot", "t1:a.png", "plumwaxfrogbin", "--shot",
                                             "f2:b.png", "--headless", "--seed", "5"},
                    std::vector<const char*>{"--headless", "--shot", "t1:a.png", "--shot",
                                             "f2:b.png", "plumwaxfrogbin", "--seed", "5"},
                    std::vector<const char*>{"--shot=t1:a.png", "--seed=5", "plumwaxfrogbin",
                                             "--headless", "--shot=f2:b.png"}));

struct ClockCase {
    const char* text;
    bool accepted;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ClockCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const ClockCase& c, std::ostream* os) {
    *os << "--clock " << c.text;
}

class ClockRange : public testing::TestWithParam<ClockCase> {};

// From 0 up to but not including 86400, as --help says; nothing that is not a number.
TEST_P(ClockRange, TakesTheTimesOfOneDay) {
    // A value such as -0.001 starts with a dash like an option, yet the outcome must be the same
    // plain refusal with status 2.
    ParsedCommandLine p = parse({"--clock", GetParam().text});
    EXPECT_EQ(p.line.has_value(), GetParam().accepted) << GetParam().text;
    EXPECT_EQ(p.status, GetParam().accepted ? 0 : 2) << GetParam().text;
}

// 86399.9999995 lies half a microsecond below the bound and must pass, so the value may not be
// rounded before it is compared. The nan case matters because NaN compares false with both bounds:
// a check that only refuses values below 0 or from 86400 up would let it through.
INSTANTIATE_TEST_SUITE_P(Times, ClockRange,
                         testing::Values(ClockCase{"0", true}, ClockCase{"43200.5", true},
                                         ClockCase{"86399.9999995", true},
                                         ClockCase{"86400", false}, ClockCase{"86400.5", false},
                                         ClockCase{"-0.001", false}, ClockCase{"nan", false},
                                         ClockCase{"inf", false}, ClockCase{"noon", false}));

TEST(CommandLine, HelpGivesTheRangeOfTheClockInWords) {
    const char* args[] = {"moxyl", "--help"};
    testing::internal::CaptureStdout();
    // The result is ignored because only the printed text counts here; the call bypasses parse(),
    // which would discard that text.
    parseCommandLine(2, args);
    const std::string help = testing::internal::GetCapturedStdout();
    EXPECT_NE(help.find("0 up to but not including 86400"), std::string::npos) << help;
    // The bracketed form would include 86400 itself, which the range cases above refuse.
    EXPECT_EQ(help.find("[0 - 86400]"), std::string::npos) << help;
}

// Status 0 alone does not mean there is something to run: the line is empty here too, so a caller
// has to test the line first and use the status for the exit.
TEST(CommandLine, HelpAndVersionEndAtOnceWithStatusZero) {
    for (const char* flag : {"--help", "--version"}) {
        ParsedCommandLine p = parse({flag});
        EXPECT_FALSE(p.line) << flag;
        EXPECT_EQ(p.status, 0) << flag;
    }
}

class WrongCommandLine : public testing::TestWithParam<std::vector<const char*>> {};

// Checks the status only; the wording of some refusals is checked by CommandLineOutputs further
// down.
TEST_P(WrongCommandLine, EndsWithStatusTwo) {
    ParsedCommandLine p = parse(GetParam());
    EXPECT_FALSE(p.line);
    EXPECT_EQ(p.status, 2);
}

// The cases run from unknown options and malformed or out-of-range values, through shot and clip
// requests with a bad unit, range or file name, to options that exclude each other. --verify and
// --submit refuse the code word and a seed, and --board and --name are refused without --submit. A
// value option at the very end, such as a lone --seed, lacks its value.
INSTANTIATE_TEST_SUITE_P(
    Cases, WrongCommandLine,
    testing::Values(
        std::vector<const char*>{"--bogus"}, std::vector<const char*>{"--seed", "x"},
        std::vector<const char*>{"--seed", "-4"}, std::vector<const char*>{"--seed"},
        std::vector<const char*>{"--clock", "90000"}, std::vector<const char*>{"--max-ticks", "-1"},
        std::vector<const char*>{"--scale", "0"}, std::vector<const char*>{"--shot", "10:a.png"},
        std::vector<const char*>{"--shot", "t10"}, std::vector<const char*>{"--shot", "tx:a.png"},
        std::vector<const char*>{"--shot", "t10:a.bmp"},
        std::vector<const char*>{"--shot", "f-1:a.png"},
        std::vector<const char*>{"--clip", "t10:a.gif"},
        std::vector<const char*>{"--clip", "t10-t5:a.gif"},
        std::vector<const char*>{"--clip", "f0-f5:a.gif"},
        std::vector<const char*>{"--clip", "t1-x5:a.gif"},
        std::vector<const char*>{"--clip", "t1-t5:a.png"},
        std::vector<const char*>{"--clip", "t1-t5:.gif"},
        std::vector<const char*>{"--watch", "a.keys", "--script", "b.keys"},
        std::vector<const char*>{"--clip-best", "best-sim-trick", "--watch", "a.keys"},
        std::vector<const char*>{"--clip-best", "worst-run"},
        std::vector<const char*>{"--verify", "a.keys", "--seed", "1"},
        std::vector<const char*>{"--verify", "a.keys", "--clock", "1"},
        std::vector<const char*>{"--verify", "a.keys", "--script", "b.keys"},
        std::vector<const char*>{"--verify", "a.keys", "--watch", "last"},
        std::vector<const char*>{"--verify", "a.keys", "--shot", "t1:a.png"},
        std::vector<const char*>{"--verify", "a.keys", "plumwaxfrogbin"},
        std::vector<const char*>{"--verify"},
        std::vector<const char*>{"--submit", "last", "--seed", "1"},
        std::vector<const char*>{"--submit", "last", "--verify", "a.keys"},
        std::vector<const char*>{"--submit", "last", "--user-data"},
        std::vector<const char*>{"--submit", "last", "plumwaxfrogbin"},
        std::vector<const char*>{"--board", "http://127.0.0.1:8080/"},
        std::vector<const char*>{"--name", "Ada", "--watch", "last"},
        std::vector<const char*>{"--submit"}));

// --verify stands alone but for --headless, which it is anyway.
TEST(CommandLine, ReadsTheRecordingToVerify) {
    for (std::vector<const char*> args :
         {std::vector<const char*>{"--verify", "run.keys"},
          std::vector<const char*>{"--headless", "--verify", "run.keys"}}) {
        ParsedCommandLine p = parse(args);
        ASSERT_TRUE(p.line);
        EXPECT_EQ(p.line->verify, "run.keys");
        // An empty tail shows that run.keys was taken as the value of --verify and not also as a
        // code word.
        EXPECT_EQ(p.line->tail, "");
    }
}

// The accepted counterpart of the refused --board and --name cases: both are valid once --submit
// is there. The name Ada L is one argument with a blank inside and has to come back unsplit.
TEST(CommandLine, ReadsTheRunToSubmitWithItsBoardAndName) {
    ParsedCommandLine p =
        parse({"--submit", "best-sim-trick", "--board", "http://b.example/", "--name", "Ada L"});
    ASSERT_TRUE(p.line);
    EXPECT_EQ(p.line->submit, "best-sim-trick");
    EXPECT_EQ(p.line->board, "http://b.example/");
    EXPECT_EQ(p.line->name, "Ada L");
}

TEST(CommandLine, ReadsClipsAndTheRecordingToWatch) {
    // Both ends of a clip carry their own unit letter. The range t7-t7 is valid, since only an end
    // before the start is refused, not an equal one.
    ParsedCommandLine p = parse({"--watch", "last", "--clip", "t600-t1199:a.gif", "--clip",
                                 "f10-f900:b.gif", "--clip", "t7-t7:c.gif"});
    ASSERT_TRUE(p.line);
    const CommandLine& c = *p.line;
    EXPECT_EQ(c.watch, "last");
    ASSERT_EQ(c.clips.size(), 3u);
    EXPECT_EQ(c.clips[0].from.at, 600);
    EXPECT_FALSE(c.clips[0].from.atPass);
    EXPECT_EQ(c.clips[0].to.at, 1199);
    EXPECT_EQ(c.clips[0].file, "a.gif");
    // Both ends are checked because the unit is stored with each end, not once for the clip.
    EXPECT_TRUE(c.clips[1].from.atPass);
    EXPECT_EQ(c.clips[1].from.at, 10);
    EXPECT_TRUE(c.clips[1].to.atPass);
    EXPECT_EQ(c.clips[2].to.at, 7);
    // A clip asked for here is whole or none.
    for (const ClipRequest& clip : c.clips) EXPECT_TRUE(clip.whole);
}

// Outputs the command line refuses, each with status 2 and one line saying why: a clip
// in two units (ticks and passes do not keep step, so its end could come before its
// start) or ending before it starts, and one file named for two outputs.
struct RefusedOutputs {
    std::vector<const char*> args;
    // A fragment that must occur somewhere in the message, so the rest of its wording is free to
    // change.
    const char* says;
};

void PrintTo(const RefusedOutputs& r, std::ostream* os) {
    for (const char* a : r.args) *os << a << ' ';
}

class CommandLineOutputs : public testing::TestWithParam<RefusedOutputs> {};

TEST_P(CommandLineOutputs, AreRefusedWithStatusTwoAndTheReason) {
    // GetParam() returns a const reference, so the program name has to be inserted into a copy.
    std::vector<const char*> args = GetParam().args;
    args.insert(args.begin(), "moxyl");
    testing::internal::CaptureStderr();
    ParsedCommandLine p = parseCommandLine(static_cast<int>(args.size()), args.data());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(p.line);
    EXPECT_EQ(p.status, 2);
    // Searching backwards from position 0 can match only at the very start, so this is a
    // starts-with test: the message must open with the program name.
    EXPECT_EQ(err.rfind("moxyl: ", 0), 0u) << err;
    EXPECT_NE(err.find(GetParam().says), std::string::npos) << err;
}

// Mixed units are tried both ways round. In the file clashes, two shots in different units still
// collide on x.png, and ./out/../run.keys must be recognised as run.keys, so comparing the raw
// text of the paths is not enough. The message quotes both paths as they were typed.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineOutputs,
    testing::Values(
        RefusedOutputs{{"--clip", "t2000-f5:c.gif"}, "both ticks (tN-tM) or both passes"},
        RefusedOutputs{{"--clip", "f10-t900:b.gif"}, "not one of each"},
        RefusedOutputs{{"--clip", "t10-t5:a.gif"}, "TO comes before FROM"},
        RefusedOutputs{{"--clip", "f9-f8:a.gif"}, "TO comes before FROM"},
        RefusedOutputs{{"--clip", "t1:a.gif"}, "is not FROM-TO:FILE.gif"},
        RefusedOutputs{{"--shot", "t1:x.png", "--shot", "f2:x.png"},
                       "--shot x.png and --shot x.png: the same file named twice"},
        RefusedOutputs{{"--record", "run.keys", "--trace", "./out/../run.keys"},
                       "--record run.keys and --trace ./out/../run.keys: the same file"},
        RefusedOutputs{{"--record", "c.gif", "--clip", "t1-t9:c.gif"}, "named twice"},
        RefusedOutputs{{"--clip", "t1-t9:c.gif", "--clip", "f1-f9:c.gif"}, "named twice"}));

// The same file through another name is still the same file.
TEST(CommandLineOutputs, AFileNamedThroughALinkIsNamedTwice) {
    ScratchFolder folder{"command-line"};
    const std::string file = (folder.path() / "trace.jsonl").string();
    const std::string link = (folder.path() / "link.jsonl").string();
    // The temporary stream creates an empty file and closes it at the end of this statement, so
    // the link made next has an existing target.
    std::ofstream(file) << "";
    std::filesystem::create_symlink(file, link);
    testing::internal::CaptureStderr();
    // The array holds pointers into file and link, so both strings must outlive the parse.
    std::vector<const char*> args{"moxyl", "--trace", file.c_str(), "--record", link.c_str()};
    ParsedCommandLine p = parseCommandLine(static_cast<int>(args.size()), args.data());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(p.status, 2);
    EXPECT_NE(err.find("the same file named twice"), std::string::npos) << err;
    // Two files of their own are two outputs.
    EXPECT_TRUE(parse({"--trace", "a.jsonl", "--record", "a.keys", "--shot", "t1:a.png", "--clip",
                       "t1-t2:a.gif"})
                    .line);
}

}  // namespace
