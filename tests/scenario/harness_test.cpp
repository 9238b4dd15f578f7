// The replay harness itself: exit statuses, errors, recordings and screenshots.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include "harness/screenshot.h"
#include "harness/versions.h"
#include "scenario/harness.h"

namespace {

// Ends in a newline so that a test can append its own last line, as the two users do with an `esc`
// line that closes the game.
const std::string kPlay = "seed 7\nclock 1000\nt20 enter\nf5-12 space\nf22-24 b\nf30-33 h\nf40 q\n";

TEST(Harness, ARecordingReplaysToTheSameGame) {
    GameFolder folder;
    GameRun first = folder.run(kPlay + "f120 esc\n", {"--record", "rec.keys"});
    ASSERT_EQ(first.status, 0) << first.err;
    std::string recording = folder.read("rec.keys");
    // The seed and clock lines repeat what the script set, while `master 0` is written although
    // the script has no such line.
    const std::string head = std::string("program ") + kProgramVersion + "\nrules " +
                             std::to_string(kRulesVersion) + "\nseed 7\nclock 1000\nmaster 0\n";
    // A reverse search from position 0 can only match at the very start, so this is a "starts
    // with" check.
    EXPECT_EQ(recording.rfind(head, 0), 0u) << recording;
    GameRun again = folder.run("", {"--script", "rec.keys"});
    ASSERT_EQ(again.status, 0) << again.err;
    // Equal lengths come first: the loop indexes both traces by the first one's size, and a longer
    // second trace would otherwise go unnoticed.
    ASSERT_EQ(again.trace.size(), first.trace.size());
    for (std::size_t i = 0; i < first.trace.size(); ++i) {
        ASSERT_EQ(again.trace[i], first.trace[i]) << "first difference at pass " << i + 1;
    }
}

TEST(Harness, ScreenshotsHoldThePageAndItsPalette) {
    GameFolder folder;
    GameRun run = folder.run(kPlay + "f30 esc\n", {"--shot", "f10:play.png", "--shot", "t5:title.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    IndexedImage play, title;
    std::string error;
    ASSERT_TRUE(readIndexedPng(folder.path("play.png"), play, error)) << error;
    ASSERT_TRUE(readIndexedPng(folder.path("title.png"), title, error)) << error;
    // Pixels are palette indices stored row by row, 800 to a row: (100, 570) is element 570 * 800
    // + 100 = 456100.
    auto at = [&](int x, int y) { return play.pixels[static_cast<std::size_t>(y) * 800 + x]; };
    EXPECT_EQ(at(100, 570), 250);           // the ground line
    EXPECT_EQ(play.palette[250], (Rgb6{63, 63, 63}));
    EXPECT_EQ(at(700, 1), 15);              // the white frame of the turbo meter
    // The wheel centres are at x 231 and 168 with a radius of 15, so the rims are tested at x 246
    // and 153; y 555 is 15 above the ground line at 570.
    EXPECT_EQ(at(231 + 15, 555), 15);       // the front wheel's rim, on the ground
    EXPECT_EQ(at(168 - 15, 555), 15);       // the rear wheel's rim
    EXPECT_EQ(title.palette[6], (Rgb6{63, 0, 0}));
}

struct Failure {
    const char* name;
    std::vector<std::string> args;
    const char* script;
    bool removeRecords;
    int status;
    const char* says;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the struct's
// raw bytes.
void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }

class HarnessFailure : public testing::TestWithParam<Failure> {};

TEST_P(HarnessFailure, EndsWithItsStatusAndAClearMessage) {
    GameFolder folder;
    // The records file has to go after the constructor has installed it and before the run that
    // should miss it.
    if (GetParam().removeRecords) std::remove(folder.path("bikehigh.sco").c_str());
    GameRun run = folder.run(GetParam().script, GetParam().args);
    EXPECT_EQ(run.status, GetParam().status) << run.err;
    EXPECT_NE(run.err.find(GetParam().says), std::string::npos) << run.err;
    // An empty trace shows that the run failed before its first pass of the frame loop.
    EXPECT_TRUE(run.trace.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HarnessFailure,
    testing::Values(
        Failure{"UnknownOption", {"--bogus"}, "", false, 2, "--bogus"},
        Failure{"BadNumber", {"--seed", "seven"}, "", false, 2, "--seed"},
        Failure{"BadShot", {"--shot", "x5:a.png"}, "", false, 2, "WHEN:FILE.png"},
        Failure{"MissingScript", {"--script", "nowhere.keys"}, "", false, 2, "nowhere.keys"},
        Failure{"BadScriptLine", {}, "t1 enter\nt2 jump\n", false, 2, "play.keys:2: unknown key"},
        Failure{"MissingRecords", {}, "t20 enter\n", true, 1, "bikehigh.sco"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Harness, AScriptThatRunsOutWhileTheGameWaitsEndsTheRun) {
    GameFolder folder;
    GameRun run = folder.run("t5 left\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.err.find("retraces"), std::string::npos) << run.err;  // the options screen waits
}

}  // namespace

namespace {

TEST(Harness, WithoutADisplayTheWindowedGameSaysSoAndSuggestsHeadless) {
    GameFolder folder;
    // SDL_VIDEODRIVER is unset too, since a dummy driver inherited from the environment would open
    // a window without any display.
    std::string command = "cd " + shellQuote(folder.path("")) +
                          " && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " +
                          shellQuote(MOXYL_BINARY) + " --max-ticks 30 >out.txt 2>err.txt";
    // `std::system` gives a wait status, not an exit code, so WIFEXITED has to hold before
    // WEXITSTATUS means anything.
    int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    std::string err = folder.read("err.txt");
    EXPECT_NE(err.find("display"), std::string::npos) << err;
    EXPECT_NE(err.find("--headless"), std::string::npos) << err;
}

}  // namespace
