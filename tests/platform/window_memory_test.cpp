// The window remembered in window.txt: the forgiving reader, the file written back, where
// and how large the window opens from it, and where the picture lands with each scaling.
#ifdef MOXYL_WINDOW

#include "platform/window_memory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scratch_folder.h"

namespace {

// The name "w.txt" is fixed here because the parser puts it at the head of each warning, and the
// bad-line cases compare against that prefix. The caller owns the list of warnings and looks at it
// after the call.
WindowMemory parsed(const std::string& text, std::vector<std::string>& warnings) {
    return parseWindowMemory(text, "w.txt", warnings);
}

// One text holds the awkward forms together: a line with only a carriage return, leading spaces, a
// comment after a setting, both kinds of line end, a negative position, and a last line without a
// line end.
TEST(WindowMemoryFile, ReadsEverySettingWithCommentsBlanksAndCarriageReturns) {
    std::vector<std::string> warnings;
    const WindowMemory m = parsed(
        "# the window\r\n\r\n  size 1000 750  # as left\r\nposition -20 35\n"
        "fullscreen yes\nscaling whole",
        warnings);
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_TRUE(m.hasSize);
    EXPECT_EQ(m.width, 1000);
    EXPECT_EQ(m.height, 750);
    EXPECT_TRUE(m.hasPosition);
    EXPECT_EQ(m.x, -20);
    EXPECT_EQ(m.y, 35);
    EXPECT_TRUE(m.fullscreen);
    EXPECT_EQ(m.scaling, Scaling::kWhole);
}

// One line the reader must refuse. The name becomes part of the test's name, so it may hold only
// letters and digits.
struct BadLine {
    const char* name;
    const char* line;
    const char* said;  // what the warning says after "w.txt:2: "
};

// GoogleTest finds this by the argument's type, so it has to stay in the same namespace as
// BadLine. Without it a failure would print the raw bytes of the struct.
void PrintTo(const BadLine& c, std::ostream* os) { *os << c.name; }

class WindowMemoryBadLine : public testing::TestWithParam<BadLine> {};

INSTANTIATE_TEST_SUITE_P(
    Lines, WindowMemoryBadLine,
    testing::Values(
        BadLine{"OneNumber", "size 3", "size takes two whole numbers from 1 to 32768: 'size 3'"},
        BadLine{"ThreeNumbers", "size 3 4 5", "size takes two numbers, not more: 'size 3 4 5'"},
        BadLine{"NoSize", "size 0 600", "size takes two whole numbers from 1 to 32768"},
        BadLine{"TooLarge", "size 800 99999", "size takes two whole numbers from 1 to 32768"},
        BadLine{"NotANumber", "position 1x 2", "position takes two whole numbers from -32768"},
        BadLine{"FarAway", "position 0 -40000", "position takes two whole numbers from -32768"},
        BadLine{"Maybe", "fullscreen maybe", "fullscreen is yes or no: 'fullscreen maybe'"},
        BadLine{"Sharp", "scaling sharp", "scaling is smooth or whole: 'scaling sharp'"},
        BadLine{"Unknown", "colour red", "'colour' is not a setting of the window"}),
    [](const auto& info) { return std::string(info.param.name); });

// A bad line is told once, with the file and its line, and leaves its setting as it
// would be without it; the lines around it still count.
TEST_P(WindowMemoryBadLine, IsToldOnceAndTheOtherLinesCount) {
    std::vector<std::string> warnings;
    const WindowMemory m =
        parsed(std::string("scaling whole\n") + GetParam().line + "\nfullscreen yes\n", warnings);
    // This has to be an ASSERT: the next check reads warnings[0], which does not exist if nothing
    // was told.
    ASSERT_EQ(warnings.size(), 1u);
    // rfind from position 0 can match only at the start, so this asks whether the warning begins
    // with the text. The cases may therefore give just the first part of a long message.
    EXPECT_EQ(warnings[0].rfind(std::string("w.txt:2: ") + GetParam().said, 0), 0u)
        << warnings[0];
    EXPECT_EQ(m.scaling, Scaling::kWhole);
    EXPECT_TRUE(m.fullscreen);
    // A line with one good number, or with one too many, must not set half a size: "size 3 4 5" is
    // dropped whole, not read as 3 by 4.
    EXPECT_FALSE(m.hasSize);
    EXPECT_FALSE(m.hasPosition);
}

TEST(WindowMemoryFile, WritesWhatItReadsBackAndKeepsItInTheFolder) {
    WindowMemory m;
    // The four numbers below all differ, so a width written as a height, or x as y, would show
    // when read back.
    m.hasSize = m.hasPosition = true;
    m.width = 1234;
    m.height = 567;
    m.x = -5;
    m.y = 1100;
    m.fullscreen = true;
    m.scaling = Scaling::kWhole;
    ScratchFolder folder("window-memory");
    std::string error;
    ASSERT_TRUE(saveWindowMemory(folder.path().string(), m, error)) << error;
    std::vector<std::string> warnings;
    EXPECT_EQ(loadWindowMemory(folder.path().string(), warnings), m);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(readBytes((folder.path() / kWindowMemoryFile).string()), windowMemoryText(m));
}

TEST(WindowMemoryFile, NoFileIsTheDefaultsAndAFolderInItsPlaceIsTold) {
    ScratchFolder folder("window-memory");
    std::vector<std::string> warnings;
    EXPECT_EQ(loadWindowMemory(folder.path().string(), warnings), WindowMemory{});
    EXPECT_TRUE(warnings.empty());
    // A folder under the file's name makes both the read and the write fail, whatever rights the
    // user running the test has.
    std::filesystem::create_directory(folder.path() / kWindowMemoryFile);
    EXPECT_EQ(loadWindowMemory(folder.path().string(), warnings), WindowMemory{});
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find((folder.path() / kWindowMemoryFile).string()), std::string::npos)
        << warnings[0];
    std::string error;
    EXPECT_FALSE(saveWindowMemory(folder.path().string(), WindowMemory{}, error));
    EXPECT_FALSE(error.empty());
}

// A desktop of two displays side by side, the left one 1920 x 1080 with a panel.
const SDL_Rect kUsable{0, 0, 1920, 1040};
const std::vector<SDL_Rect> kDisplays{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
// SDL's mark for "centred" is an unsigned constant and SDL_Rect holds ints, hence the cast. It is
// a mark for SDL and not a coordinate.
constexpr int kCentred = static_cast<int>(SDL_WINDOWPOS_CENTERED);

// The memory, scale and fullscreen go in; place and full are what must come out. Scale 0 means
// that none was asked for, otherwise it multiplies 800 x 600.
struct Start {
    const char* name;
    WindowMemory memory;
    int scale;
    bool fullscreen;
    SDL_Rect place;
    bool full;
};

void PrintTo(const Start& c, std::ostream* os) { *os << c.name; }

WindowMemory kept(int w, int h, int x, int y, bool full = false) {
    WindowMemory m;
    m.hasSize = m.hasPosition = true;
    m.width = w;
    m.height = h;
    m.x = x;
    m.y = y;
    m.fullscreen = full;
    return m;
}

class WindowStartCase : public testing::TestWithParam<Start> {};

// Worked from the desktop above: x -880 with width 900 leaves 20 pixels showing, so the window is
// centred, while -836, -636 leaves a corner of 64 x 64 and is kept. Width 300 is raised to 600 and
// height 900 stays. Scale 2 needs 1600 x 1200, more than the usable 1040 in height, so 800 x 600
// opens.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowStartCase,
    testing::Values(
        Start{"NothingKept", WindowMemory{}, 0, false, {kCentred, kCentred, 800, 600}, false},
        Start{"AsLeft", kept(1000, 750, 100, 50), 0, false, {100, 50, 1000, 750}, false},
        Start{"OnTheSecondDisplay", kept(900, 700, 2000, 100), 0, false, {2000, 100, 900, 700},
              false},
        Start{"OffEveryDisplay", kept(900, 700, 4000, 100), 0, false,
              {kCentred, kCentred, 900, 700}, false},
        Start{"OnlyAnEdgeShowing", kept(900, 700, -880, 100), 0, false,
              {kCentred, kCentred, 900, 700}, false},
        Start{"ACornerShowing", kept(900, 700, -836, -636), 0, false, {-836, -636, 900, 700},
              false},
        Start{"AboveTheDesktop", kept(900, 700, 100, -2000), 0, false,
              {kCentred, kCentred, 900, 700}, false},
        Start{"LargerThanTheDesktop", kept(2500, 1500, 0, 0), 0, false, {0, 0, 800, 600}, false},
        Start{"SmallerThanTheSmallest", kept(300, 900, 10, 10), 0, false, {10, 10, 600, 900},
              false},
        Start{"FullScreenKept", kept(1000, 750, 100, 50, true), 0, false, {100, 50, 1000, 750},
              true},
        Start{"ScaleWinsAndOpensAWindow", kept(1000, 750, 100, 50, true), 1, false,
              {100, 50, 800, 600}, false},
        Start{"ScaleThatDoesNotFit", kept(1000, 750, 100, 50), 2, false, {100, 50, 800, 600},
              false},
        Start{"FullScreenAsked", kept(1000, 750, 100, 50), 0, true, {100, 50, 1000, 750},
              true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(WindowStartCase, OpensWhereAndAsTheMemoryAndTheCommandLineSay) {
    const Start& c = GetParam();
    const WindowStart start = chooseWindowStart(c.memory, c.scale, c.fullscreen, kUsable, kDisplays);
    // SDL_Rect is a C struct without an equality operator, so the fields are compared one by one.
    EXPECT_EQ(start.place.x, c.place.x);
    EXPECT_EQ(start.place.y, c.place.y);
    EXPECT_EQ(start.place.w, c.place.w);
    EXPECT_EQ(start.place.h, c.place.h);
    EXPECT_EQ(start.fullscreen, c.full);
    // Only the scale that does not fit leaves a note for the player; the other cases must start
    // without one.
    EXPECT_EQ(start.note.empty(), c.scale != 2) << start.note;
}

struct Landing {
    int width, height;
    Scaling scaling;
    SDL_Rect dest;
    bool sharp;
};

void PrintTo(const Landing& c, std::ostream* os) {
    *os << c.width << 'x' << c.height << (c.scaling == Scaling::kWhole ? " whole" : " smooth");
}

class PictureLanding : public testing::TestWithParam<Landing> {};

// For 2560 x 1440 the largest multiple is 2, giving 1600 x 1200 with margins (2560 - 1600) / 2 =
// 480 and (1440 - 1200) / 2 = 120. For 700 x 600 the fit is 700 x 525, and the margin of 37.5 is
// cut to 37.
INSTANTIATE_TEST_SUITE_P(
    Sizes, PictureLanding,
    testing::Values(Landing{1920, 1080, Scaling::kSmooth, {240, 0, 1440, 1080}, false},
                    Landing{1920, 1080, Scaling::kWhole, {560, 240, 800, 600}, true},
                    Landing{2560, 1440, Scaling::kWhole, {480, 120, 1600, 1200}, true},
                    Landing{1600, 1200, Scaling::kWhole, {0, 0, 1600, 1200}, true},
                    Landing{1000, 750, Scaling::kWhole, {100, 75, 800, 600}, true},
                    Landing{1000, 750, Scaling::kSmooth, {0, 0, 1000, 750}, false},
                    // No whole multiple fits: smoothed down either way.
                    Landing{700, 600, Scaling::kWhole, {0, 37, 700, 525}, false},
                    Landing{700, 600, Scaling::kSmooth, {0, 37, 700, 525}, false}),
    [](const auto& info) {
        // Most sizes come with both scalings and test names must be unique, so the scaling is part
        // of the name.
        return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) +
               (info.param.scaling == Scaling::kWhole ? "Whole" : "Smooth");
    });

TEST_P(PictureLanding, IsTheLargestWholeMultipleOrTheSmoothedFit) {
    const Landing& c = GetParam();
    const Placement place = placePicture(c.width, c.height, c.scaling);
    EXPECT_EQ(place.dest.x, c.dest.x);
    EXPECT_EQ(place.dest.y, c.dest.y);
    EXPECT_EQ(place.dest.w, c.dest.w);
    EXPECT_EQ(place.dest.h, c.dest.h);
    // Sharp goes with the placement found, not with the scaling asked: at 700 x 600 kWhole falls
    // back to the smoothed fit and must report false.
    EXPECT_EQ(place.sharp(), c.sharp);
}

}  // namespace

#endif
