// The settings file and the options screen, driven by keys at given retraces.
#include "fake_backend.h"
#include "screens/options.h"

#include <gtest/gtest.h>

#include "file_faults.h"
#include "game/program.h"
#include "machine/files.h"
#include "screens/screens_fixture.h"

namespace {

using screens_test::centredTextAt;
using screens_test::InTempFolder;
using screens_test::machineWithKeys;
using screens_test::pixel;
using screens_test::programEndOf;
using screens_test::TimedKey;

const std::string kRight = keys::extended(keys::kScanRight);
const std::string kLeft = keys::extended(keys::kScanLeft);
const std::string kUp = keys::extended(keys::kScanUp);
const std::string kDown = keys::extended(keys::kScanDown);
const std::string kEnter = keys::plain(keys::kEnter);
const std::string kEscape = keys::plain(keys::kEscape);

// Keys one retrace apart, from retrace 1.
std::vector<TimedKey> oneATick(const std::vector<std::string>& keys) {
    // The key at index i arrives at retrace i + 1, so the last one arrives at retrace keys.size().
    // Tests that compare the final tick with the number of keys rely on this.
    std::vector<TimedKey> timed;
    for (std::size_t i = 0; i < keys.size(); ++i)
        timed.push_back({static_cast<int64_t>(i + 1), keys[i]});
    return timed;
}

// The machine is opened on the folder the test works in, so loadSettings(m) reads the same file
// that the tests write, replace or remove.
class SettingsFile : public InTempFolder {
protected:
    Machine m{makeHeadlessBackend(), MachineSetup{}, hereFolder()};
};

TEST_F(SettingsFile, WritesEachNumberThenCrLf) {
    EXPECT_EQ(settingsFileText({-1, 146}), "-1\r\n146\r\n");
    EXPECT_EQ(settingsFileText({6, 105}), "6\r\n105\r\n");
    EXPECT_EQ(freshSettingsFile(), "2\r\n105\r\n");
    // The settings file in the source tree must match the built-in text byte for byte. Changing
    // the default in one place without the other fails here.
    std::optional<std::string> installed =
        fileBytes(std::string(MOXYL_SOURCE_DIR) + "/data/rqvtpz.ini");
    ASSERT_TRUE(installed);
    EXPECT_EQ(*installed, freshSettingsFile());
}

TEST_F(SettingsFile, ReadsTwoNumbersBringingThemIntoRange) {
    struct Case {
        std::string bytes;
        int16_t speed;
        int16_t row;
    };
    // The speed is clamped to -1..6 and the row becomes 105 or 146. Numbers of 400 digits fit no
    // integer type, yet they must end at the nearer limit (6 or -1) instead of failing. Spaces, a
    // comma or a bare newline may separate the numbers, and text after the second one is ignored.
    const Case cases[] = {
        {"-1\r\n146\r\n", -1, 146},
        {"6\r\n105\r\n", 6, 105},
        {"2\n105", 2, 105},
        {"  3 , 105 trailing words", 3, 105},
        {"+4\r\n105\r\n", 4, 105},
        {"9\r\n105\r\n", 6, 105},
        {"-7\r\n105\r\n", -1, 105},
        {std::string(400, '9') + "\r\n105\r\n", 6, 105},
        {"-" + std::string(400, '9') + "\r\n105\r\n", -1, 105},
        {"2\r\n100\r\n", 2, 146},  // any row but Arcade's is Simulation
        {"2\r\n-105\r\n", 2, 146},
        {"2\r\n" + std::string(400, '1') + "\r\n", 2, 146},
    };
    for (const Case& c : cases) {
        writeFile(kSettingsFile, c.bytes);
        Settings s = loadSettings(m);
        EXPECT_EQ(s.speedSetting, c.speed) << testing::PrintToString(c.bytes);
        EXPECT_EQ(s.cursorRow, c.row) << testing::PrintToString(c.bytes);
    }
}

TEST_F(SettingsFile, AMissingOrShortFileEndsTheProgramSayingWhy) {
    struct Case {
        std::optional<std::string> bytes;  // nullopt: no file
        const char* cause;
    };
    // Blank and unreadable content are told apart: 100000 spaces hold 0 numbers, while 3000 zero
    // bytes count as a bad first entry. The size limit lies somewhere between 100000 bytes, which
    // are still parsed, and 3 << 20 = 3145728 bytes, which are refused although they are all
    // digits.
    const Case cases[] = {
        {std::nullopt, "not found"},
        {"", "fewer than two numbers (0 found)"},
        {"5\r\n", "fewer than two numbers (1 found)"},
        {"abc\r\n105\r\n", "the first entry is not a whole number"},
        {"2\r\n1.5\r\n", "the second entry is not a whole number"},
        {"2\r\n-\r\n", "the second entry is not a whole number"},
        {std::string(3000, '\0'), "the first entry is not a whole number"},
        {std::string(100000, ' '), "fewer than two numbers (0 found)"},
        {std::string(3 << 20, '1'), "too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cause);
        // Without this the nullopt case would only be right while it stands first, as a later one
        // would find the file of the case before.
        std::filesystem::remove(kSettingsFile);
        if (c.bytes) writeFile(kSettingsFile, *c.bytes);
        std::optional<ProgramEnd> end = programEndOf([&] { loadSettings(m); });
        ASSERT_TRUE(end);
        EXPECT_EQ(end->status, 1);
        // The message has to name the file, the cause and the command to run. They are searched
        // for separately, so the wording around them may change.
        EXPECT_NE(end->reason.find("rqvtpz.ini"), std::string::npos) << end->reason;
        EXPECT_NE(end->reason.find(c.cause), std::string::npos) << end->reason;
        EXPECT_NE(end->reason.find("`moxyl --init`"), std::string::npos) << end->reason;
    }
}

class OptionsScreen : public InTempFolder {
protected:
    // Runs the screen on a file of these bytes with these keys; returns how the program ended, if
    // it did.
    std::optional<ProgramEnd> run(const std::string& settings, const std::vector<TimedKey>& keys) {
        // The file must be written before the screen starts, because the screen loads it. The
        // machine is replaced on each call, so m->tick() and m->screen afterwards belong to this
        // run alone. An empty result means the screen returned normally, which is why tests of a
        // started run use ASSERT_FALSE.
        writeFile(kSettingsFile, settings);
        m = machineWithKeys(keys);
        return programEndOf([&] { runOptionsScreen(g, *m); });
    }
    ScriptedMachine m;
};

TEST_F(OptionsScreen, EnterStoresTheChoiceAndSetsUpTheRun) {
    struct Case {
        const char* what;
        std::string file;
        std::vector<std::string> keys;  // Enter follows
        int16_t gameMode, frameDelay, fastestSpeed;
        std::string stored;
    };
    // The frame delay is the stored setting held to 0..5: setting 6 gives 5, and -1 gives 0 with
    // fastestSpeed set to 1. A file with 12 is therefore clamped to 6, stored as 6 and played with
    // delay 5. Row 105 goes with gameMode 0 and row 146 with 1. The capitals H, K, M and P have
    // the same codes as the scan codes of up, left, right and down, so they would catch a screen
    // that mistook plain keys for arrows.
    const Case cases[] = {
        {"right from 5 to slowest", "5\r\n105\r\n", {kRight}, 0, 5, 0, "6\r\n105\r\n"},
        {"right stays at slowest", "6\r\n105\r\n", {kRight, kRight}, 0, 5, 0, "6\r\n105\r\n"},
        {"left from slowest", "6\r\n105\r\n", {kLeft}, 0, 5, 0, "5\r\n105\r\n"},
        {"left from 0 to fastest", "0\r\n105\r\n", {kLeft}, 0, 0, 1, "-1\r\n105\r\n"},
        {"left stays at fastest", "-1\r\n105\r\n", {kLeft, kLeft}, 0, 0, 1, "-1\r\n105\r\n"},
        {"right from fastest", "-1\r\n146\r\n", {kRight}, 1, 0, 0, "0\r\n146\r\n"},
        {"two steps each way", "2\r\n105\r\n", {kRight, kRight, kLeft}, 0, 3, 0, "3\r\n105\r\n"},
        {"up chooses Simulation", "2\r\n105\r\n", {kUp}, 1, 2, 0, "2\r\n146\r\n"},
        {"down chooses Arcade", "2\r\n146\r\n", {kDown}, 0, 2, 0, "2\r\n105\r\n"},
        {"up and down both toggle", "2\r\n105\r\n", {kUp, kDown, kUp}, 1, 2, 0, "2\r\n146\r\n"},
        {"an odd row is Simulation", "4\r\n200\r\n", {}, 1, 4, 0, "4\r\n146\r\n"},
        {"letters do nothing",
         "3\r\n105\r\n",
         {"H", "K", "M", "P", "h", "k", "m", "p"},
         0,
         3,
         0,
         "3\r\n105\r\n"},
        {"out of range is clamped", "12\r\n105\r\n", {}, 0, 5, 0, "6\r\n105\r\n"},
    };
    // run replaces the machine but not the game state, so the state is reset here. Otherwise a
    // delay or mode left by the previous case could satisfy the checks.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        *state = GameState{};
        std::vector<std::string> keys = c.keys;
        keys.push_back(kEnter);
        ASSERT_FALSE(run(c.file, oneATick(keys)));
        EXPECT_EQ(g.gameMode, c.gameMode);
        EXPECT_EQ(g.frameDelay, c.frameDelay);
        EXPECT_EQ(g.fastestSpeed, c.fastestSpeed);
        EXPECT_EQ(g.turboMeter, 0);
        EXPECT_EQ(fileBytes(kSettingsFile), c.stored);
        // Enter at retrace n is read in the pass right after it: no further retrace passes.
        EXPECT_EQ(m->tick(), static_cast<int64_t>(keys.size()));
    }
}

TEST_F(OptionsScreen, TildeFillsTheTurboMeter) {
    ASSERT_FALSE(run("2\r\n105\r\n", oneATick({"~", kEnter})));
    EXPECT_EQ(g.turboMeter, 100);
}

TEST_F(OptionsScreen, EscapeLeavesAsThePlayerAndWritesNothing) {
    const std::string file = "5\r\n105\r\n";
    // Right and Up change both choices before Escape, so the unchanged file shows that they were
    // dropped. Entering with setting 6 would have given a frame delay of 5; the 0 expected below
    // shows that the run was not set up either.
    std::optional<ProgramEnd> end = run(file, oneATick({kRight, kUp, kEscape}));
    ASSERT_TRUE(end);
    EXPECT_EQ(end->status, 0);
    EXPECT_EQ(end->reason, "");
    EXPECT_TRUE(end->playerLeft);  // the program then ends with the credit line
    EXPECT_EQ(fileBytes(kSettingsFile), file);
    EXPECT_EQ(g.frameDelay, 0);
}

TEST_F(OptionsScreen, AFailedSaveStillStartsTheRun) {
    CreatesRefused refused;  // the temporary file cannot be made
    ::testing::internal::CaptureStderr();
    ASSERT_FALSE(run("3\r\n105\r\n", oneATick({kRight, kEnter})));
    std::string said = ::testing::internal::GetCapturedStderr();
    // Right moved the setting from 3 to 4, and the run uses 4 although the file still says 3. The
    // failure is only reported on stderr, with the file's name.
    EXPECT_EQ(g.frameDelay, 4);
    EXPECT_EQ(fileBytes(kSettingsFile), "3\r\n105\r\n");
    EXPECT_NE(said.find("rqvtpz.ini"), std::string::npos) << said;
}

// The gauge and the speed words as the screen leaves them.
TEST_F(OptionsScreen, DrawsTheBarAndTheSpeedWords) {
    struct Case {
        const char* what;
        std::string file;
        std::vector<std::string> keys;
        int barLeft;  // -1: no bar
    };
    // The left edges start at 352 for setting 0 and lie about 18.75 apart, rounded to whole
    // pixels: setting 3 gives 352 + 56.25, so 408. Settings -1 and 6 have no bar.
    const Case cases[] = {
        {"setting 3", "3\r\n105\r\n", {}, 408},
        {"right to slowest hides the bar", "5\r\n105\r\n", {kRight}, -1},
        {"left from slowest shows it at 446", "6\r\n105\r\n", {kLeft}, 446},
        {"left to fastest hides the bar", "0\r\n105\r\n", {kLeft}, -1},
        {"right from fastest shows it at 352", "-1\r\n105\r\n", {kRight}, 352},
        {"setting 1", "1\r\n105\r\n", {}, 371},
        {"setting 2", "2\r\n105\r\n", {}, 390},
        {"setting 4", "4\r\n105\r\n", {}, 427},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> keys = c.keys;
        keys.push_back(kEnter);
        ASSERT_FALSE(run(c.file, oneATick(keys)));
        const Screen& s = m->screen;
        // The box is just wide enough for the outermost bars, 352..354 at setting 0 and 446..448
        // at setting 5. Pixels off the bar must be 0, so a bar left at its old place after a move
        // fails too.
        for (int y = 186; y <= 201; ++y) {
            for (int x = 352; x <= 448; ++x) {
                bool bar = c.barLeft >= 0 && x >= c.barLeft && x <= c.barLeft + 2;
                ASSERT_EQ(pixel(s, 0, x, y), bar ? 11 : 0) << "(" << x << ", " << y << ")";
            }
        }
        // The setting is read back from the file because Enter has stored it there after the keys
        // moved it; c.file holds only the starting value. stoi stops at the carriage return, so it
        // yields the first number.
        int setting = std::stoi(*fileBytes(kSettingsFile));
        bool slowest = setting == 6, fastest = setting == -1;
        // The plain words are padded to eight characters, one more than "slowest" and "fastest",
        // so they are wide enough to cover the longer word when the setting moves off an end.
        EXPECT_TRUE(
            centredTextAt(s, 0, slowest ? 47 : 7, slowest ? "slowest" : "  slow  ", 485, 187));
        EXPECT_TRUE(
            centredTextAt(s, 0, fastest ? 12 : 7, fastest ? "fastest" : "  fast  ", 315, 187));
    }
}

TEST_F(OptionsScreen, MarksTheChosenModeInColour11) {
    // Up moves the choice from Arcade to Simulation, so this also checks that the label given up
    // goes back to colour 10.
    ASSERT_FALSE(run("2\r\n105\r\n", oneATick({kUp, kEnter})));
    EXPECT_TRUE(centredTextAt(m->screen, 0, 10, "Arcade Mode", 400, 100));
    EXPECT_TRUE(centredTextAt(m->screen, 0, 11, "Simulation Mode", 400, 140));
}

// The colours step once a pass, six passes to a retrace: Enter at retrace 2
// is read in pass 13, whose writes use the levels after twelve steps.
TEST_F(OptionsScreen, PulsesFourColoursOnceAPass) {
    // Twelve steps of 0.15, 0.1 and 0.09 make the 1.8, 1.2 and 1.08 noted below. The palette holds
    // whole levels rounded to nearest: 61.2 becomes 61 and 1.8 becomes 2.
    ASSERT_FALSE(run("2\r\n105\r\n", {{2, kEnter}}));
    const auto& p = m->screen.palette;
    EXPECT_EQ(p[11], (Rgb6{0, 61, 0}));  // 63 - 1.8
    EXPECT_EQ(p[12], (Rgb6{2, 0, 0}));   // 1.8
    EXPECT_EQ(p[13], (Rgb6{1, 0, 0}));   // 1.2
    EXPECT_EQ(p[47], (Rgb6{0, 0, 1}));   // 1.08
}

// Whatever the angle at which the mode is toggled, the crosses leave nothing
// behind but the last pair. Inside a label's cells a stray pixel may stay: the
// label is redrawn over a cross's tip, and the next erase flips what it drew.
TEST_F(OptionsScreen, CrossesLeaveNoTrace) {
    // x and y are the centre of the left cross and span is the distance to the right one: Arcade's
    // pair stands at x 332 and 467, Simulation's at 318 and 483.
    struct Centre {
        int x, y, span;
    };
    const Centre arcade{332, 105, 135};
    const Centre simulation{318, 146, 165};
    // Seven hundred saves of the settings need not each wait for the disk.
    FileOps unflushed = systemFileOps();
    unflushed.fsync = [](int) { return 0; };
    setFileOpsForTesting(&unflushed);
    // Declared after unflushed and so destroyed before it: the pointer to that local is withdrawn
    // while it is still valid, also when an ASSERT returns early.
    struct Restore {
        ~Restore() { setFileOpsForTesting(nullptr); }
    } restore;
    for (bool startInArcade : {true, false}) {
        // A toggle at every pass of a whole turn: keys come in at retraces,
        // so do-nothing keys before the arrow bring it to the pass wanted.
        for (int togglePass = 7; togglePass <= 7 + 360; ++togglePass) {
            SCOPED_TRACE((startInArcade ? "from Arcade, toggled at pass "
                                        : "from Simulation, toggled at pass ") +
                         std::to_string(togglePass));
            // Retrace n is followed by pass 6n + 1, and one key is read in a pass. For pass 10 the
            // tick is 9 / 6 = 1 and 9 % 6 = 3 fillers take passes 7, 8 and 9, leaving the arrow
            // for pass 10. The loop starts at 7 because that is the pass after retrace 1.
            int64_t tick = (togglePass - 1) / 6;
            std::vector<TimedKey> keys;
            for (int i = 0; i < (togglePass - 1) % 6; ++i) keys.push_back({tick, "h"});
            keys.push_back({tick, kUp});
            // Two retraces later leaves 7 to 12 passes between the arrow and Enter, so the crosses
            // turn around the new label for a while before the picture is judged.
            keys.push_back({tick + 2, kEnter});
            ASSERT_FALSE(run(startInArcade ? "2\r\n105\r\n" : "2\r\n146\r\n", keys));
            bool endInArcade = !startInArcade;
            ASSERT_EQ(g.gameMode, endInArcade ? 0 : 1);

            // What the screen would show with the labels alone.
            auto reference = std::make_unique<Screen>();
            drawTextCentered(*reference, endInArcade ? 11 : 10, "Arcade Mode", 400, 100);
            drawTextCentered(*reference, endInArcade ? 10 : 11, "Simulation Mode", 400, 140);
            const Centre& last = endInArcade ? arcade : simulation;
            // A stroke of about 45 pixels reaches some 23 from its centre at any angle, so 26
            // either way encloses a cross.
            auto nearLastCross = [&](int x, int y) {
                return std::abs(y - last.y) <= 26 &&
                       (std::abs(x - last.x) <= 26 || std::abs(x - last.x - last.span) <= 26);
            };
            // The cells are 8 pixels wide and 14 high, centred on x 400: 11 characters span
            // 356..443 and 15 span 340..459. These bounds must follow any change to the labels'
            // text or position.
            auto inLabelCells = [](int x, int y) {
                return (y >= 100 && y < 114 && x >= 356 && x < 444) ||
                       (y >= 140 && y < 154 && x >= 340 && x < 460);
            };
            // Differences in the exempt areas are counted instead of failed. Without the minimum
            // checked at the end, a screen that drew no crosses at all would pass.
            int crossPixels = 0;
            // The area takes in the crosses of both modes, which with the margin of 26 reach from
            // y 79 to 172 and x 292 to 509, so remains of the first mode's pair are looked for as
            // well.
            for (int y = 70; y < 180; ++y) {
                for (int x = 280; x < 520; ++x) {
                    int got = pixel(m->screen, 0, x, y);
                    int want = pixel(*reference, 0, x, y);
                    if (nearLastCross(x, y) || inLabelCells(x, y)) {
                        crossPixels += got != want;
                    } else {
                        ASSERT_EQ(got, want) << "left behind at (" << x << ", " << y << ")";
                    }
                }
            }
            // Two crosses of two strokes about 45 pixels long.
            ASSERT_GT(crossPixels, 100);
        }
    }
}

}  // namespace
