// The ride of the day, played whole and headless: the day picks the seed and the clock,
// separate copies on one day meet the same ramps, another day other ramps, every game of
// the program the ramps of the first, however long the title and options screens ran before
// play, and the day's best game of each mode is kept.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "scenario/harness.h"
#include "screens/options.h"
#include "screens/records.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// A first game: off the title at tick 20, gas, back flips taken too far, a crash, and the
// crash and record screens passed (the restart comes at tick 484, after pass 71).
const std::string kFirstGame =
    "t20 enter\nf5-12 space\nf16-19 b\nf20-23 h\nf24 g\nt300 x\nt420 x\nt480 x\n";
constexpr int kRestartTick = 484;
constexpr int kRestartPass = 71;
// The same keys once more, as many ticks and passes after the restart.
const std::string kSecondGame =
    "t504 enter\nf76-83 space\nf87-90 b\nf91-94 h\nf95 g\n"
    "t784 x\nt904 x\nt964 x\n";

std::vector<int> rampHeights(const std::vector<json>& trace) {
    std::vector<int> heights;
    for (const json& pass : trace) {
        const int h = pass["rampHeight"];
        if (heights.empty() || heights.back() != h) heights.push_back(h);
    }
    return heights;
}

TEST(Daily, OneDayIsOneRideForEveryCopyAndAnotherDayAnother) {
    const std::string keys = "t2 enter\nt300 space\nt900 space\nt1500 space\n";
    GameFolder first, second, nextDay;
    GameRun a = first.run(keys, {"--daily=2027-01-04"});
    GameRun b = second.run(keys, {"--daily=2027-01-04"});
    GameRun c = nextDay.run(keys, {"--daily=2027-01-05"});
    for (const GameRun* r : {&a, &b, &c}) ASSERT_EQ(r->status, 0) << r->err;
    ASSERT_GT(a.trace.size(), 100u);
    EXPECT_EQ(a.trace, b.trace) << "two copies on one day";
    // The day's seed and clock, as the formula gives them (ride_of_the_day_test).
    EXPECT_EQ(a.trace[0]["seed"], 3312401584u);
    EXPECT_EQ(c.trace[0]["seed"], 431997810u);
    EXPECT_NE(rampHeights(a.trace), rampHeights(c.trace));
    EXPECT_GT(rampHeights(a.trace).size(), 3u);
}

// Each game after a game over is the day's ride afresh: with the same keys at the same
// moments of it, the second game is the first pass for pass. Without the day, the
// restart seeds from the clock and the second game is another.
TEST(Daily, EveryGameOfTheProgramMeetsTheRampsOfTheFirst) {
    for (const bool daily : {true, false}) {
        GameFolder folder;
        GameRun run = folder.run(
            daily ? kFirstGame + kSecondGame
                  : "seed 3312401584\nclock 64247\n" + kFirstGame + kSecondGame,
            daily ? std::vector<std::string>{"--daily=2027-01-04"} : std::vector<std::string>{});
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_GE(run.trace.size(), 2u * kRestartPass);
        ASSERT_EQ(run.trace[kRestartPass - 1]["end"], "restart");
        ASSERT_EQ(run.trace[kRestartPass - 1]["tick"], kRestartTick);
        int differing = 0;
        for (int i = 0; i < kRestartPass; ++i) {
            json firstGame = run.trace[static_cast<std::size_t>(i)];
            json secondGame = run.trace[static_cast<std::size_t>(i + kRestartPass)];
            EXPECT_EQ(secondGame["run"], 2);
            EXPECT_EQ(secondGame["tick"].get<int>() - kRestartTick, firstGame["tick"].get<int>());
            for (const char* key : {"frame", "run", "tick", "beeps"}) {
                firstGame.erase(key);
                secondGame.erase(key);
            }
            if (daily) {
                ASSERT_EQ(firstGame, secondGame) << "pass " << i + 1 << " of each game";
            } else {
                differing += firstGame != secondGame;
            }
        }
        if (!daily) EXPECT_GT(differing, kRestartPass / 2) << "a restart without the day";
    }
}

// A recording of the ride says so: it replays every game of it, restarts and all.
TEST(Daily, ARecordingOfTheRideReplaysEveryGameOfIt) {
    GameFolder folder;
    GameRun played =
        folder.run(kFirstGame + kSecondGame, {"--daily=2027-01-04", "--record", "ride.keys"});
    ASSERT_EQ(played.status, 0) << played.err;
    const std::string recording = folder.read("ride.keys");
    EXPECT_NE(recording.find("\nseed 3312401584\nclock 64247\ndaily 2027-01-04\n"),
              std::string::npos)
        << recording.substr(0, 200);
    fs::copy_file(folder.path("ride.keys"), folder.path("replay.keys"));
    GameRun replayed = folder.run("", {"--script", "replay.keys"});
    ASSERT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_EQ(replayed.trace, played.trace);
}

// --- However long the title and options screens run ---------------------------------------

// The passes of play, apart from the fields that count since the program started.
std::vector<json> playOf(std::vector<json> passes, std::size_t from = 0, std::size_t count = SIZE_MAX) {
    std::vector<json> play;
    for (std::size_t i = from; i < passes.size() && i - from < count; ++i) {
        for (const char* key : {"frame", "run", "tick", "beeps"}) passes[i].erase(key);
        play.push_back(passes[i]);
    }
    return play;
}

struct Leaving {
    const char* name;
    const char* settings;  // the mode and speed the options screen starts with, and is left with
    const char* before;    // option keys pressed before Enter, that come back to those settings
};

void PrintTo(const Leaving& l, std::ostream* os) {
    *os << l.name;
}

class DailyLeftAnyTick : public testing::TestWithParam<Leaving> {};

// Copies on one day that leave the options screen at different ticks, after more or fewer of
// its passes (each draws numbers and reads the clock), play the same ride: the same ramps and
// every pass of play the same, the keys of play given by pass. Without the day the clock and
// the numbers drawn before play decide the ride, and the copies part.
TEST_P(DailyLeftAnyTick, MeetsTheSameRampsAsOneThatLeftAtOnce) {
    const std::string play = "f5-12 space\n";
    constexpr int kPlayTicks = 2400;
    for (const bool daily : {true, false}) {
        std::vector<std::vector<json>> plays;
        std::vector<std::vector<int>> ramps;
        for (const int leave : {2, 40, 333}) {
            GameFolder folder;
            folder.write(kSettingsFile, GetParam().settings);
            const std::string options =
                leave > 2 ? std::string(GetParam().before) : std::string();
            const std::string keys = options + "t" + std::to_string(leave) + " enter\n" + play;
            std::vector<std::string> args{"--max-ticks=" + std::to_string(leave + kPlayTicks)};
            if (daily) args.push_back("--daily=2027-01-04");
            GameRun run = folder.run(daily ? keys : "seed 3312401584\nclock 64247\n" + keys, args);
            ASSERT_EQ(run.status, 0) << run.err;
            ASSERT_GT(run.trace.size(), 100u) << "leaving at t" << leave;
            EXPECT_GT(run.trace[0]["tick"].get<int>(), leave);
            plays.push_back(playOf(run.trace));
            ramps.push_back(rampHeights(run.trace));
        }
        if (daily) EXPECT_GT(ramps[0].size(), 3u);
        for (std::size_t i = 1; i < plays.size(); ++i) {
            if (daily) {
                EXPECT_EQ(ramps[i], ramps[0]) << "leaving late, copy " << i;
                EXPECT_EQ(plays[i], plays[0]) << "leaving late, copy " << i;
            } else {
                EXPECT_NE(plays[i], plays[0]) << "without the day, copy " << i;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    ModesAndSpeeds, DailyLeftAnyTick,
    testing::Values(Leaving{"arcade", "2\r\n105\r\n", "t10 right\nt20 left\n"},
                    Leaving{"sim", "2\r\n146\r\n", "t10 down\nt20 up\n"},
                    Leaving{"arcadeFastest", "-1\r\n105\r\n", "t10 right\nt20 left\n"},
                    Leaving{"simSlowest", "6\r\n146\r\n", "t10 left\nt20 right\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// After a game over, a second game whose options screen is left much later than the first's
// (so many more of its passes drew numbers) is the first again, pass for pass; its recording
// replays exactly, and the replay meets the ramps of the ride that left at once.
TEST(Daily, ASecondGameLeftLateMeetsTheRampsOfTheFirstAndReplays) {
    constexpr int kLate = 100;  // ticks after the restart, where the first game took 20
    auto at = [](int tick) { return "t" + std::to_string(tick); };
    const std::string secondGame = at(kRestartTick + kLate) +
                                   " enter\nf76-83 space\nf87-90 b\nf91-94 h\nf95 g\n" +
                                   at(784 + kLate - 20) + " x\n" + at(904 + kLate - 20) + " x\n" +
                                   at(964 + kLate - 20) + " x\n";
    GameFolder folder;
    GameRun played =
        folder.run(kFirstGame + secondGame, {"--daily=2027-01-04", "--record", "ride.keys"});
    ASSERT_EQ(played.status, 0) << played.err;
    ASSERT_GE(played.trace.size(), 2u * kRestartPass);
    ASSERT_EQ(played.trace[kRestartPass - 1]["end"], "restart");
    EXPECT_EQ(played.trace[kRestartPass]["run"], 2);
    EXPECT_GT(played.trace[kRestartPass]["tick"].get<int>(), kRestartTick + kLate);
    const std::vector<json> firstGame = playOf(played.trace, 0, kRestartPass);
    const std::vector<json> secondPlay = playOf(played.trace, kRestartPass, kRestartPass);
    EXPECT_EQ(rampHeights(secondPlay), rampHeights(firstGame));
    EXPECT_EQ(secondPlay, firstGame);

    fs::copy_file(folder.path("ride.keys"), folder.path("replay.keys"));
    GameRun replayed = folder.run("", {"--script", "replay.keys"});
    ASSERT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_EQ(replayed.trace, played.trace);

    GameFolder early;
    GameRun atOnce = early.run(kFirstGame + kSecondGame, {"--daily=2027-01-04"});
    ASSERT_EQ(atOnce.status, 0) << atOnce.err;
    EXPECT_EQ(rampHeights(replayed.trace), rampHeights(atOnce.trace));
    EXPECT_EQ(playOf(replayed.trace), playOf(atOnce.trace));
}

struct BadDaily {
    std::vector<std::string> args;
    const char* says;
};

void PrintTo(const BadDaily& b, std::ostream* os) {
    for (const std::string& a : b.args) *os << a << ' ';
}

class DailyRefused : public testing::TestWithParam<BadDaily> {};

// One line that says what is wrong, status 2, and no game.
TEST_P(DailyRefused, WithStatus2AndOneLine) {
    GameFolder folder;
    folder.write("day.keys", "daily 2027-01-04\nt2 enter\n");
    folder.write("seeded.keys", "seed 5\nt2 enter\n");
    GameRun run = folder.run("", GetParam().args);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.trace.empty());
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.err.rfind("moxyl: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(GetParam().says), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Days, DailyRefused,
    testing::Values(
        BadDaily{{"--daily=2027-02-29"}, "'2027-02-29' is not a day YYYY-MM-DD"},
        BadDaily{{"--daily=2027-13-01"}, "is not a day"},
        BadDaily{{"--daily=1969-12-31"}, "from 1970-01-01 to 9999-12-31"},
        BadDaily{{"--daily=10000-01-01"}, "is not a day"},
        BadDaily{{"--daily=2027-1-4"}, "is not a day"}, BadDaily{{"--daily="}, "'' is not a day"},
        BadDaily{{"--daily=today"}, "'today' is not a day"},
        BadDaily{{"--daily=true"}, "'true' is not a day"},
        BadDaily{{"--daily=2027-01-04\x1b]0;x\a"}, "'2027-01-04\\x1b]0;x\\x07' is not a day"},
        BadDaily{{"--daily", "--seed", "1"}, "--daily and --seed"},
        BadDaily{{"--daily", "--clock", "5"}, "--daily and --clock"},
        BadDaily{{"--daily", "--watch", "day.keys"}, "--daily and --watch"},
        BadDaily{{"--daily", "--clip-best", "best-sim-score"}, "--daily and --clip-best"},
        BadDaily{{"--daily=2027-01-05", "--script", "day.keys"}, "not of --daily's 2027-01-05"},
        BadDaily{{"--daily", "--script", "seeded.keys"}, "a seed or clock of its own"},
        BadDaily{{"--seed", "3", "--script", "day.keys"}, "no --seed or --clock beside it"}));

// --- The day's best game, kept ----------------------------------------------------------------

struct Mode {
    const char* name;
    const char* settings;
};

void PrintTo(const Mode& m, std::ostream* os) {
    *os << m.name;
}

class DailyKept : public testing::TestWithParam<Mode> {
protected:
    void SetUp() override {
        fs::create_directories(root / "start");
        ASSERT_EQ(run("--user-data --init").status, 0);
        std::ofstream(data / kSettingsFile, std::ios::binary) << GetParam().settings;
        std::ofstream(root / "start" / "game.keys") << kFirstGame;
    }

    Outcome run(const std::string& args) {
        return runIn((root / "start").string(),
                     "env XDG_DATA_HOME=" + shellQuote((root / "xdg").string()) + " " +
                         shellQuote(MOXYL_BINARY) + " " + args);
    }

    Outcome playTheDay() {
        return run(
            "--user-data --headless --daily=2027-01-04 --script game.keys --trace played.jsonl");
    }

    std::vector<json> trace(const std::string& name) const {
        std::vector<json> passes;
        std::istringstream lines(readBytes((root / "start" / name).string()));
        for (std::string line; std::getline(lines, line);) passes.push_back(json::parse(line));
        return passes;
    }

    ScratchFolder folder{"daily"};
    const fs::path& root = folder.path();
    fs::path data = root / "xdg" / "moxyl";
    fs::path kept() const {
        return data / "runs" / ("daily-2027-01-04-" + std::string(GetParam().name) + ".keys");
    }
};

TEST_P(DailyKept, TheDaysGameIsKeptAndReplaysToItsGameOver) {
    Outcome played = playTheDay();
    ASSERT_EQ(played.status, 0) << played.err;
    ASSERT_TRUE(fs::exists(kept())) << played.err;
    EXPECT_EQ(fs::status(kept()).permissions(), fs::perms(0600));
    const std::string text = readBytes(kept().string());
    const std::vector<json> original = trace("played.jsonl");
    const int restart = firstPass(original, "end", "restart");
    ASSERT_GT(restart, 0) << "the game is not over";
    const json& over = original[static_cast<std::size_t>(restart)];
    const std::string mode = std::string(GetParam().name) == "arcade" ? "Arcade" : "Simulation";
    EXPECT_EQ(text.rfind("# score ", 0), 0u) << text.substr(0, 100);
    EXPECT_NE(text.find(": the best game of the " + mode + " ride of 2027-01-04\nprogram "),
              std::string::npos)
        << text.substr(0, 100);
    EXPECT_NE(text.find("\ndaily 2027-01-04\n"), std::string::npos);

    Outcome watched = run("--headless --user-data --watch daily-2027-01-04-" +
                          std::string(GetParam().name) + " --trace watched.jsonl");
    ASSERT_EQ(watched.status, 0) << watched.err;
    const std::vector<json> replay = trace("watched.jsonl");
    ASSERT_EQ(replay.size(), static_cast<std::size_t>(restart + 1));
    EXPECT_EQ(replay.back(), over);
}

// Only a better game replaces the one kept: one of a higher score stays, one of a lower
// score (or one that says none) goes.
TEST_P(DailyKept, OnlyABetterGameReplacesTheKeptOne) {
    fs::create_directories(data / "runs");
    for (const auto& [first, stays] :
         {std::pair{"# score 999999: a better game\n", true},
          std::pair{"# score -5: a worse game\n", false}, std::pair{"seed 1\n", false}}) {
        std::ofstream(kept(), std::ios::binary) << first;
        Outcome played = playTheDay();
        ASSERT_EQ(played.status, 0) << played.err;
        EXPECT_EQ(readBytes(kept().string()) == first, stays) << first;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, DailyKept,
                         testing::Values(Mode{"arcade", "2\r\n105\r\n"},
                                         Mode{"sim", "2\r\n146\r\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
