#include "screens/effects.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <utility>

#include "render/render_fixture.h"

namespace {

class EffectsTest : public RenderTest {
protected:
    int at(int x, int y) const { return getPoint(m.screen, x, y); }
    void put(int x, int y, int colour) { drawPoint(m.screen, kModeReplace, colour, x, y); }
};

// --- Smoke ------------------------------------------------------------------

TEST_F(EffectsTest, SmokeAveragesCoolsAndSparesTheLowColours) {
    struct Case {
        const char* name;
        int left, right, below, cooling, before, after;
    };
    const Case cases[] = {
        {"hot neighbours", 250, 250, 250, 0, 0, 250},
        {"hot neighbours cooled", 250, 250, 250, 3, 0, 247},
        {"a third rounds down", 16, 16, 17, 0, 0, 16},
        {"two thirds round up", 16, 17, 17, 0, 0, 17},
        {"cooling by one", 17, 17, 17, 1, 0, 16},
        {"average of 15 keeps a bright pixel", 15, 15, 15, 0, 200, 200},
        {"cooled to 15 keeps the pixel", 18, 18, 18, 3, 99, 99},
        {"16 after cooling is written", 19, 19, 19, 3, 99, 16},
        {"a dark average over a bright pixel darkens it", 40, 40, 40, 0, 250, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fillScreen(m.screen, 0);
        put(99, 300, c.left);
        put(101, 300, c.right);
        put(100, 301, c.below);
        put(100, 300, c.before);
        g.smokeCooling = static_cast<int16_t>(c.cooling);
        smokeRow(g, m, 300, 99, 101);  // works strictly between the bounds: x 100 only
        EXPECT_EQ(at(100, 300), c.after);
        EXPECT_EQ(at(99, 300), c.left);
        EXPECT_EQ(at(101, 300), c.right);
    }
}

TEST_F(EffectsTest, SmokeOverBlackChangesNothing) {
    put(300, 500, 250);  // bright pixels outside the band are never read
    put(100, 501, 250);
    const auto before = m.screen.pages();
    for (int cooling = 0; cooling <= 3; ++cooling) {
        g.smokeCooling = static_cast<int16_t>(cooling);
        for (int y = 500; y <= 600; ++y) smokeRow(g, m, y, 130, 260);
    }
    EXPECT_EQ(m.screen.pages(), before);
}

TEST_F(EffectsTest, SmokeSmearsRightwardsFromTheChangedLeftNeighbour) {
    g.smokeCooling = 0;
    put(130, 500, 240);
    smokeRow(g, m, 500, 130, 260);
    EXPECT_EQ(at(131, 500), 80);   // (240 + 0 + 0) / 3
    EXPECT_EQ(at(132, 500), 27);   // (80 + 0 + 0) / 3, from the new left neighbour
    EXPECT_EQ(at(133, 500), 0);    // 9 is too low to be written
    EXPECT_EQ(at(130, 500), 240);  // the bounds are read, never written

    put(260, 400, 240);
    smokeRow(g, m, 400, 130, 260);
    EXPECT_EQ(at(259, 400), 80);
    EXPECT_EQ(at(260, 400), 240);
}

TEST_F(EffectsTest, SmokeBelowTheScreenReadsBlack) {
    g.smokeCooling = 0;
    put(149, 599, 250);
    put(151, 599, 250);
    smokeRow(g, m, 599, 149, 151);  // the row beneath, 600, is off the screen
    EXPECT_EQ(at(150, 599), 167);   // (250 + 250 + 0) / 3 = 166.7
    smokeRow(g, m, 600, 130, 260);  // a row wholly off the screen is harmless
}

// smokeRow reads and writes the page directly; smokeRowReference goes pixel by
// pixel through the kit. Over random pages, every cooling the crash screen draws
// and cooling values far beyond, and rows at, across and off every edge, both
// leave the same page.
TEST_F(EffectsTest, SmokeRowIsTheReferenceRowOnAnyPage) {
    struct Row {
        int y, left, right;
    };
    const Row rows[] = {{500, 130, 260}, {599, 130, 260},
                        {600, 130, 260}, {0, 0, 799},
                        {598, 0, 799},   {599, 0, 799},
                        {-1, 0, 799},    {300, -1, 40},
                        {300, 760, 800}, {300, 5, 5},
                        {300, 5, 6},     {300, 5, 7},
                        {300, 9, 2},     {300, INT_MIN, INT_MIN + 3},
                        {INT_MAX, 0, 10}};
    const int coolings[] = {0, 1, 2, 3, -1, -300, 17, 255, 300, INT16_MIN, INT16_MAX};
    std::mt19937 random(99);
    std::uniform_int_distribution<int> value(0, 255);
    GameState refState = g;
    Machine& ours = m;
    ours.screen.drawPage = 1;
    auto theirs = std::make_unique<Machine>(makeHeadlessBackend(), MachineSetup{}, DataFolder::inMemory());
    for (int round = 0; round < 4; ++round) {
        // Dark pages and bright ones, so that sums of every size come up.
        const int darkest = 60 * round;
        for (int page = 0; page < 2; ++page) {
            for (uint8_t& p : ours.screen.pageToWrite(page))
                p = static_cast<uint8_t>(std::min(255, darkest + value(random)));
        }
        theirs->screen = ours.screen;
        for (const int cooling : coolings) {
            for (const Row& r : rows) {
                g.smokeCooling = static_cast<int16_t>(cooling);
                refState.smokeCooling = g.smokeCooling;
                smokeRow(g, ours, r.y, r.left, r.right);
                smokeRowReference(refState, *theirs, r.y, r.left, r.right);
                ASSERT_TRUE(ours.screen.pages() == theirs->screen.pages())
                    << "row " << r.y << " from " << r.left << " to " << r.right << ", cooling "
                    << cooling << ", round " << round;
            }
        }
    }
}

// --- Sparkling text -----------------------------------------------------------

// The lit pixels of a text as the effect sees them: drawn at (1, 1) and
// scanned over 8 x characters + 1 columns and 17 rows.
std::set<std::pair<int, int>> litPixels(std::string_view text) {
    Screen s;
    drawText(s, kModeReplace, 255, 0, text, 1, 1);
    std::set<std::pair<int, int>> lit;
    for (int px = 0; px <= 8 * static_cast<int>(text.size()); ++px)
        for (int py = 0; py <= 16; ++py)
            if (getPoint(s, px, py) != 0) lit.insert({px, py});
    return lit;
}

TEST_F(EffectsTest, SparkleOfABlankDrawsAndWaitsForNothing) {
    m.screen.palette[255] = {10, 20, 30};
    sparkleText(m, " ", 10, 300, 50, 1);
    EXPECT_EQ(m.tick(), 0);
    EXPECT_EQ(m.draws(), 0);
    EXPECT_EQ(countColour(m.screen, 10), 0);
    EXPECT_EQ(m.screen.palette[255], (Rgb6{0, 0, 0}));  // the hidden colour is made black
}

TEST_F(EffectsTest, SparkleDrawsEachLitPixelOnceAWaitApart) {
    struct Case {
        const char* text;
        int wait;
    };
    for (const Case c : {Case{"W", 1}, Case{"K", 2}, Case{"O", 0}}) {
        SCOPED_TRACE(c.text);
        m.seedRandom(7);
        fillScreen(m.screen, 0);
        const auto lit = litPixels(c.text);
        ASSERT_GT(lit.size(), 10u);
        const int64_t tick0 = m.tick();
        sparkleText(m, c.text, 10, 300, 50, c.wait);
        EXPECT_EQ(m.tick() - tick0, static_cast<int64_t>(lit.size()) * c.wait);
        EXPECT_GE(m.draws(), static_cast<int64_t>(lit.size()));
        // Exactly the lit pixels, moved by (x, y), in the given colour.
        std::set<std::pair<int, int>> drawn;
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x)
                if (at(x, y) == 10) drawn.insert({x - 300, y - 50});
        EXPECT_EQ(drawn, lit);
        // The hidden copy stays at the top left in colour 255.
        EXPECT_EQ(countColour(m.screen, 255), static_cast<int>(lit.size()));
    }
}

TEST_F(EffectsTest, SparkleListStopsAtTenThousandAndOnePixels) {
    // A row of solid blocks across the screen lights more pixels than the list holds.
    const std::string blocks(120, static_cast<char>(219));
    const auto lit = litPixels(blocks);
    ASSERT_GT(lit.size(), 10001u);
    sparkleText(m, blocks, 10, 0, 300, 0);
    EXPECT_EQ(countColour(m.screen, 10), 10001);
}

// --- Capture --------------------------------------------------------------------

int pattern(int x, int y) {
    return (x * 7 + y * 13) % 251 + 1;
}

class CaptureTest : public EffectsTest {
protected:
    void SetUp() override {
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 220; ++x) put(x, y, pattern(x, y));
        g.pixelBuffer.fill(-7);
    }
};

TEST_F(CaptureTest, NumbersPixelsColumnByColumnFromOne) {
    captureRect(g, m, 1, 1, 72, 12);
    EXPECT_EQ(g.pixelBuffer[0], -7);
    EXPECT_EQ(g.pixelBuffer[1], pattern(0, 0));
    EXPECT_EQ(g.pixelBuffer[12], pattern(0, 11));
    EXPECT_EQ(g.pixelBuffer[13], pattern(1, 0));
    EXPECT_EQ(g.pixelBuffer[864], pattern(71, 11));
    EXPECT_EQ(g.pixelBuffer[865], -7);
    for (int i = 0; i < 72; ++i)
        for (int j = 0; j < 12; ++j) ASSERT_EQ(g.pixelBuffer[1 + i * 12 + j], pattern(i, j));
}

TEST_F(CaptureTest, StartsOnePixelUpAndLeftOfItsBounds) {
    captureRect(g, m, 11, 21, 12, 22);  // pixels (10..11, 20..21)
    EXPECT_EQ(g.pixelBuffer[1], pattern(10, 20));
    EXPECT_EQ(g.pixelBuffer[2], pattern(10, 21));
    EXPECT_EQ(g.pixelBuffer[3], pattern(11, 20));
    EXPECT_EQ(g.pixelBuffer[4], pattern(11, 21));
    EXPECT_EQ(g.pixelBuffer[5], -7);
}

TEST_F(CaptureTest, LargeRectangleStopsAtTheEndOfTheBuffer) {
    captureRect(g, m, 1, 1, 200, 100);  // 20000 pixels, 100 to a column
    EXPECT_EQ(g.pixelBuffer[0], -7);
    EXPECT_EQ(g.pixelBuffer[9999], pattern(99, 98));
    EXPECT_EQ(g.pixelBuffer[10000], pattern(99, 99));
}

// --- Flying text ----------------------------------------------------------------

// One pixel whose random start a twin machine foresees, so that the distance
// to fly, and with it the number of steps, is chosen by the test. The runs go
// towards the middle of the screen so that the target is always on it.
struct OnePixelFlight {
    int startX = 0, startY = 0, targetX = 0, targetY = 0;
};

OnePixelFlight planFlight(uint64_t seed, int dx, int dy) {
    Machine twin{makeHeadlessBackend(), clockSetup(), DataFolder::inMemory()};
    twin.seedRandom(seed);
    OnePixelFlight f;
    f.startX = static_cast<int>(500 * twin.uniform()) + 150;
    f.startY = static_cast<int>(125 * twin.uniform()) + 275;
    f.targetX = f.startX + (f.startX > 400 ? -dx : dx);
    f.targetY = f.startY + (f.startY > 300 ? -dy : dy);
    return f;
}

TEST_F(EffectsTest, FlightTakesNearestOfTheFarthestRunOverTheStep) {
    struct Case {
        int dx, dy, maxStep;
        int64_t steps;
    };
    const Case cases[] = {
        {283, 1, 5, 57},                // 56.6
        {1, 282, 5, 56},                // 56.4, the y run the farther
        {12, -25, 5, 5}, {2, 1, 5, 0},  // 0.4: lands at once
        {10, 1, 0, 10},                 // no step of less than a pixel
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy << " by " << c.maxStep);
        m.seedRandom(99);
        fillScreen(m.screen, 0);
        const OnePixelFlight f = planFlight(99, c.dx, c.dy);
        g.pixelBuffer[1] = 9;
        m.enterKey(keys::plain('x'));  // cuts the hold short
        const int64_t tick0 = m.tick();
        flyInText(g, m, 1, 1, 1, 1, f.targetX, f.targetY, c.maxStep);
        EXPECT_EQ(m.draws(), 2);
        EXPECT_EQ(m.tick() - tick0, c.steps + 1);  // one retrace a step, t = 0..steps
        EXPECT_FALSE(m.keyWaiting());
        EXPECT_EQ(at(f.targetX, f.targetY), 9);
        EXPECT_EQ(countColour(m.screen, 9), 1);
    }
}

TEST_F(EffectsTest, FlightHoldsTwoSecondsThenScattersBack) {
    for (double clock : {1000.0, 86399.0}) {  // the second hold runs over midnight
        SCOPED_TRACE(clock);
        Machine mm{makeHeadlessBackend(), clockSetup(clock), DataFolder::inMemory()};
        mm.seedRandom(5);
        const OnePixelFlight f = planFlight(5, 100, 20);  // 20 steps of 5
        g.pixelBuffer[1] = 9;
        flyInText(g, mm, 1, 1, 1, 1, f.targetX, f.targetY, 5);
        const int64_t hold = mm.tick() - 2 * 21;
        EXPECT_GE(hold, 120);
        EXPECT_LE(hold, 121);
        EXPECT_EQ(getPoint(mm.screen, f.startX, f.startY), 9);  // back where it started
        EXPECT_EQ(getPoint(mm.screen, f.targetX, f.targetY), 0);
        EXPECT_EQ(countColour(mm.screen, 9), 1);
    }
}

TEST_F(EffectsTest, CapturedTextFliesInToItsTargetExactly) {
    m.seedRandom(31337);
    drawText(m.screen, kModeReplace, 15, 0, "GAME OVER", 0, 0);
    captureRect(g, m, 1, 1, 72, 12);
    drawText(m.screen, kModeReplace, 0, 0, "GAME OVER", 0, 0);
    Screen expected;
    drawText(expected, kModeReplace, 15, 0, "GAME OVER", 364, 294);
    fillBox(expected, kModeReplace, 0, 364, 306, 435, 307);  // only 12 of the 14 rows were taken

    m.enterKey(keys::plain(' '));
    flyInText(g, m, 1, 1, 72, 12, 364, 294, 5);
    EXPECT_GE(m.draws(), 2 * 864);
    EXPECT_EQ(m.screen.page(0), expected.page(0));  // the text and nothing else
    EXPECT_GT(countColour(m.screen, 15), 50);
}

}  // namespace
