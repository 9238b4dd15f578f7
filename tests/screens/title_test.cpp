// The title screen: the title line and the records table in all its cases,
// probed against the same texts drawn alone.
#include "screens/title.h"

#include <gtest/gtest.h>

#include "screens/screens_fixture.h"
#include "state/numbers.h"

namespace {

using screens_test::centredTextAt;
using screens_test::pixel;

// A string rather than a bare character, so that + joins it to a literal such as " 0"; adding a
// character to a literal would move the pointer instead.
const std::string kDeg(1, kDegreeSign);

// x is the centre of the text and y its top row. "Arcade:" at 300, 335 has 7 cells of 8 pixels, so
// it covers columns 272 to 327 and rows 335 to 348.
struct Placed {
    int colour;
    std::string text;
    int x, y;
};

// GoogleTest builds a new fixture for each test, so the records start from their defaults and a
// test sets just the fields it needs before expectTexts draws. state must stay declared ahead of
// g, which is bound to the object it owns.
class TitleScreen : public ::testing::Test {
protected:
    std::unique_ptr<GameState> state = std::make_unique<GameState>();
    GameState& g = *state;
    Machine m{makeHeadlessBackend(), MachineSetup{}, DataFolder::inMemory()};

    // Draws once, then compares each text's cells on page 0, background included. EXPECT lets the
    // rest of the list be checked after a mismatch.
    void expectTexts(const std::vector<Placed>& texts) {
        drawTitleScreen(g, m);
        for (const Placed& t : texts)
            EXPECT_TRUE(centredTextAt(m.screen, 0, t.colour, t.text, t.x, t.y));
    }
};

TEST_F(TitleScreen, ShowsZeroRecordsAsBlanksAndZeros) {
    expectTexts({
        {-1, "         Highest Scores Ever         ", 400, 320},
        {15, "Arcade:", 300, 335},
        {15, " 00", 290, 350},
        {15, "Simulation:  ", 500, 335},
        {15, " 00", 480, 350},
        {-1, "                 Best Tricks Ever                  ", 400, 400},
        {15, "Arcade:", 250, 420},
        {15, " 00 Points.", 250, 435},
        {15, " 0" + kDeg + " ", 250, 450},
        {15, "Simulation:", 550, 420},
        {15, " 00 Points.", 550, 435},
        {15, " 0% of a perfect landing.", 550, 450},
        {15, " 0" + kDeg + " ", 550, 465},
    });
}

// Scores appear with a 0 put after the stored number, so 1234 reads 12340 and -35 reads -350; a
// blank stands where a minus would. The trick line pushes the spin down one row, to 465 in Arcade
// and to 480 in Simulation, where the landing already takes 450.
TEST_F(TitleScreen, PutsFlipsAndRollsOnOneLineAndTheSpinBelow) {
    g.arcadeHighScore = 1234;
    g.simHighScore = -35;
    g.arcadeBestTrick.name = "Back Flips X";
    g.arcadeBestTrick.flips = 3;
    g.arcadeBestTrick.rolls = 2;
    g.arcadeBestTrick.spin = 180;
    g.arcadeBestTrick.extras = "to fakie";
    g.arcadeBestTrick.score = 52;
    g.simBestTrick.name = "Kick Flips X";
    g.simBestTrick.flips = 1;
    g.simBestTrick.rolls = 1;
    g.simBestTrick.spin = -90;
    g.simBestTrick.extras = "kickout ";
    g.simBestTrick.score = 7;
    g.simBestTrick.landing = 86.9f;
    expectTexts({
        {15, " 12340", 290, 350},
        {15, "-350", 480, 350},
        {15, "Back Flips X3, Rolls X2", 250, 450},
        {15, " 180" + kDeg + " to fakie", 250, 465},
        {15, " 520 Points.", 250, 435},
        {15, "Kick Flips X1, Rolls X1", 550, 465},
        {15, "-90" + kDeg + " kickout ", 550, 480},
        {15, " 70 Points.", 550, 435},
        {15, " 86% of a perfect landing.", 550, 450},
    });
}

// With no rolls the ", Rolls X" part is absent, yet a spin of 0 still gets its own line below the
// flips.
TEST_F(TitleScreen, ShowsFlipsWithoutRollsPlainly) {
    g.arcadeBestTrick.name = "Standing Front Flips X";
    g.arcadeBestTrick.flips = 2;
    g.simBestTrick.name = "Front Flips X";
    g.simBestTrick.flips = 4;
    g.simBestTrick.spin = 360;
    expectTexts({
        {15, "Standing Front Flips X2", 250, 450},
        {15, " 0" + kDeg + " ", 250, 465},
        {15, "Front Flips X4", 550, 465},
        {15, " 360" + kDeg + " ", 550, 480},
    });
}

// Rolls without flips: Arcade gives them a line of their own, Simulation runs
// them into the spin line after a blank.
TEST_F(TitleScreen, RollsWithoutFlipsDifferBetweenTheModes) {
    // Without flips the name moves to the front of the spin line, and the rolls take the line
    // above it.
    g.arcadeBestTrick.name = "Standing ";
    g.arcadeBestTrick.rolls = 2;
    g.arcadeBestTrick.spin = -180;
    g.arcadeBestTrick.extras = "rocket air ";
    g.simBestTrick.rolls = 3;
    g.simBestTrick.spin = 180;
    g.simBestTrick.extras = "to fakie";
    expectTexts({
        {15, "Rolls X2", 250, 450},
        {15, "Standing -180" + kDeg + " rocket air ", 250, 465},
        {15, " Rolls X3 180" + kDeg + " to fakie", 550, 465},
    });
}

TEST_F(TitleScreen, ShowsTheWholePartOfTheLandingRoundedDown) {
    struct Case {
        float landing;
        const char* shown;
    };
    // 99.9 tells rounding down from rounding to nearest, and -0.5 tells it from cutting off the
    // fraction, which would give 0 instead of -1.
    const Case cases[] = {{99.9f, " 99"}, {100.0f, " 100"}, {-0.5f, "-1"}, {-50.0f, "-50"}};
    for (const Case& c : cases) {
        g.simBestTrick.landing = c.landing;
        // Each case starts from a blank screen, so pixels of the case before cannot affect the
        // comparison.
        m.screen = Screen{};
        expectTexts({{15, std::string(c.shown) + "% of a perfect landing.", 550, 450}});
    }
}

TEST_F(TitleScreen, DrawsTheTitleLineAndTheGaugeFrame) {
    drawTitleScreen(g, m);
    auto reference = std::make_unique<Screen>();
    drawText(*reference, kModeReplace, 6, 0, "Welcome to:  KoRvAlIx's Rivar Orov", 216, 0);
    // The line has 34 characters of 8 by 14 pixels, so it covers columns 216 to 487. ASSERT stops
    // at the first wrong pixel instead of reporting hundreds.
    for (int y = 0; y < 14; ++y) {
        for (int x = 216; x < 216 + 34 * 8; ++x) {
            ASSERT_EQ(pixel(m.screen, 0, x, y), pixel(*reference, 0, x, y)) << x << ", " << y;
        }
    }
    // The title word's cells: ink and background alternate, with an empty cell before "II".
    struct Cell {
        int x, ink, background;
    };
    // The empty cell at 536 takes no turn in the alternation: 528 has ink 12 and 544, the next
    // letter, has 13.
    const Cell cells[] = {{496, 12, 13}, {504, 13, 12}, {512, 12, 13}, {520, 13, 12},
                          {528, 12, 13}, {544, 13, 12}, {552, 12, 13}};
    for (const Cell& c : cells) {
        // Both colours must turn up in a cell; one filled with a single colour would pass the
        // check on each pixel but fail these counts.
        int inks = 0, backgrounds = 0;
        for (int y = 0; y < 14; ++y) {
            for (int x = c.x; x < c.x + 8; ++x) {
                int v = pixel(m.screen, 0, x, y);
                ASSERT_TRUE(v == c.ink || v == c.background) << x << ", " << y << " is " << v;
                (v == c.ink ? inks : backgrounds)++;
            }
        }
        EXPECT_GT(inks, 0) << "cell at " << c.x;
        EXPECT_GT(backgrounds, 0) << "cell at " << c.x;
    }
    for (int y = 0; y < 14; ++y) {
        for (int x = 536; x < 544; ++x) ASSERT_EQ(pixel(m.screen, 0, x, y), 0);
    }
    // The gauge: a grey frame two pixels wide around a black slot.
    EXPECT_EQ(pixel(m.screen, 0, 350, 184), 7);
    EXPECT_EQ(pixel(m.screen, 0, 351, 185), 7);
    EXPECT_EQ(pixel(m.screen, 0, 450, 203), 7);
    // Two pixels inward from the probed frame corners: 350 + 2 and 184 + 2 here, 450 - 2 and 203 -
    // 2 on the next line.
    EXPECT_EQ(pixel(m.screen, 0, 352, 186), 0);
    EXPECT_EQ(pixel(m.screen, 0, 448, 201), 0);
    EXPECT_EQ(pixel(m.screen, 0, 349, 184), 0);
    EXPECT_TRUE(centredTextAt(m.screen, 0, -2, "Instructions:", 600, 517));
    // Each doubled backslash is one character on the screen, which matters because centring goes
    // by length: 48 characters start at 600 - 4 * 48 = 408.
    EXPECT_TRUE(centredTextAt(m.screen, 0, 1, "On ground\\in air: Space=gas\\flip.  B=brake\\flip.",
                              600, 532));
}

}  // namespace
