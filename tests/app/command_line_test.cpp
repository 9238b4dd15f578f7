// The command line: options, the shot requests, the tail, and the errors.
#include <gtest/gtest.h>

#include <vector>

#include "app/command_line.h"

namespace {

ParsedCommandLine parse(std::vector<const char*> args) {
    args.insert(args.begin(), "moxyl");
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    ParsedCommandLine parsed = parseCommandLine(static_cast<int>(args.size()), args.data());
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    return parsed;
}

TEST(CommandLine, ReadsEveryOptionAndJoinsTheTail) {
    ParsedCommandLine p = parse({"--headless", "--seed", "7", "--clock", "43200.5", "--max-ticks",
                                 "600", "--shot", "t10:a.png", "--shot", "f3:b.png", "--trace",
                                 "t.jsonl", "--script", "s.keys", "--record", "r.keys", "PLUMWAX",
                                 "frogbin", "now"});
    ASSERT_TRUE(p.line);
    const CommandLine& c = *p.line;
    EXPECT_TRUE(c.headless);
    EXPECT_EQ(c.seed, 7u);
    EXPECT_EQ(c.clock, 43200.5);
    EXPECT_EQ(c.maxTicks, 600);
    ASSERT_EQ(c.shots.size(), 2u);
    EXPECT_FALSE(c.shots[0].atPass);
    EXPECT_EQ(c.shots[0].at, 10);
    EXPECT_EQ(c.shots[0].file, "a.png");
    EXPECT_TRUE(c.shots[1].atPass);
    EXPECT_EQ(c.trace, "t.jsonl");
    EXPECT_EQ(c.script, "s.keys");
    EXPECT_EQ(c.record, "r.keys");
    EXPECT_EQ(c.tail, "PLUMWAX frogbin now");
}

TEST(CommandLine, HelpAndVersionEndAtOnceWithStatusZero) {
    for (const char* flag : {"--help", "--version"}) {
        ParsedCommandLine p = parse({flag});
        EXPECT_FALSE(p.line) << flag;
        EXPECT_EQ(p.status, 0) << flag;
    }
}

class WrongCommandLine : public testing::TestWithParam<std::vector<const char*>> {};

TEST_P(WrongCommandLine, EndsWithStatusTwo) {
    ParsedCommandLine p = parse(GetParam());
    EXPECT_FALSE(p.line);
    EXPECT_EQ(p.status, 2);
}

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
        std::vector<const char*>{"--clip-best", "worst-run"}));

TEST(CommandLine, ReadsClipsAndTheRecordingToWatch) {
    ParsedCommandLine p = parse({"--watch", "last", "--clip", "t600-t1199:a.gif", "--clip",
                                 "f10-t900:b.gif", "--clip", "t7-t7:c.gif"});
    ASSERT_TRUE(p.line);
    const CommandLine& c = *p.line;
    EXPECT_EQ(c.watch, "last");
    ASSERT_EQ(c.clips.size(), 3u);
    EXPECT_EQ(c.clips[0].from.at, 600);
    EXPECT_FALSE(c.clips[0].from.atPass);
    EXPECT_EQ(c.clips[0].to.at, 1199);
    EXPECT_EQ(c.clips[0].file, "a.gif");
    // Passes and ticks may be mixed: which comes first is only known as the game plays.
    EXPECT_TRUE(c.clips[1].from.atPass);
    EXPECT_EQ(c.clips[1].from.at, 10);
    EXPECT_FALSE(c.clips[1].to.atPass);
    EXPECT_EQ(c.clips[2].to.at, 7);
}

}  // namespace
