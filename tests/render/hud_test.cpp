/*
 * Checks the text rows, centred text and turbo meter drawn over the game picture. Each test puts
 * values into the fixture's game state, draws onto the screen of its headless machine and reads
 * the pixels back. Text is compared with a second Screen on which the test draws the same string
 * at a position it works out itself, so placement, colours and wording are tested. Tables of cases
 * share one state and one page, so their loops clear the page, and the row tests also the state,
 * before each drawing.
 */
#include "render/hud.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "render/render_fixture.h"
#include "state/numbers.h"

namespace {

// Reference pictures are drawn with the kit's own drawText, so the tests do
// not depend on the glyphs.
struct TextStyle {
    int ink, background;
};
// The two negative codes pick ink 0 on a coloured background. Every other value, 0 included, is
// the ink itself on background 0, so colour 0 paints solid cells of index 0.
TextStyle styleOf(int colour) {
    if (colour == -1) return {0, 15};
    if (colour == -2) return {0, 1};
    return {colour, 0};
}

class HudTest : public RenderTest {
protected:
    // The cells of `text` drawn centred on (x, y) in `colour` are on the page exactly.
    void expectCentred(int colour, const std::string& text, int x, int y) {
        // A character cell is 8 pixels wide, so half a text is 4 pixels per character. "Score: 0"
        // has 8 characters, and centred on 300 it starts at 300 - 32 = 268. The size counts bytes,
        // which fits because the degree sign is a single byte.
        const int left = x - 4 * static_cast<int>(text.size());
        expectCells(styleOf(colour), text, left, y);
    }
    void expectLeft(const std::string& text, int x, int y) { expectCells({14, 0}, text, x, y); }
    // Compares only the rectangle the text covers, so several rows can be checked on one page.
    // Pixels drawn outside that rectangle go unnoticed here; tests that care about them compare
    // whole pages or use rowsEmpty.
    void expectCells(TextStyle st, const std::string& text, int left, int top) {
        Screen ref;
        drawText(ref, kModeReplace, st.ink, st.background, text, left, top);
        // Mismatches are summed first so that a misplaced text gives one failure with a pixel
        // count, not one failure per pixel.
        int differing = 0;
        for (int y = top; y < top + kCellHeight; ++y)
            for (int x = left; x < left + 8 * static_cast<int>(text.size()); ++x)
                differing += getPoint(ref, x, y) != getPoint(m.screen, x, y);
        EXPECT_EQ(differing, 0) << '"' << text << "\" at " << left << "," << top;
    }
    // Both bounds are inclusive, and index 0 counts as empty, so the page must have been filled
    // with 0 before drawing.
    bool rowsEmpty(int top, int bottom) const {
        for (int y = top; y <= bottom; ++y)
            for (int x = 0; x < kScreenWidth; ++x)
                if (getPoint(m.screen, x, y) != 0) return false;
        return true;
    }
};

TEST_F(HudTest, CentredTextInItsThreeStyles) {
    struct Case {
        int colour;
        std::string text;
        int x, y;
    };
    const Case cases[] = {
        {-1, " 180\xF8", 400, 574},  // starts at 380
        {-2, "Options", 400, 300},
        {12, "Red", 100, 100},
        {0, "Black on black", 300, 200},
        {15, std::string(100, 'x'), 400, 40},  // starts at x 0
        {15, std::string(101, 'y'), 400, 60},  // starts at -4, clipped
        {10, "odd", 3, 500},                   // starts at -9, clipped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The whole page is compared below with that of a new Screen, so whatever the previous
        // case drew has to go first.
        fillScreen(m.screen, 0);
        drawTextCentered(m.screen, c.colour, c.text, c.x, c.y);
        Screen ref;
        const TextStyle st = styleOf(c.colour);
        drawText(ref, kModeReplace, st.ink, st.background, c.text,
                 c.x - 4 * static_cast<int>(c.text.size()), c.y);
        // Comparing the full page also catches clipped text that leaks out elsewhere, for instance
        // the cut-off first cell of the 101 characters turning up at the right edge.
        EXPECT_EQ(m.screen.page(0), ref.page(0));
    }
    // The spin text's first cell really is at x 380, its background white.
    fillScreen(m.screen, 0);
    drawTextCentered(m.screen, -1, " 180\xF8", 400, 574);
    // Five cells of 8 pixels span x 380 to 419, so 379 and 420 are the first pixels outside on
    // either side.
    EXPECT_EQ(getPoint(m.screen, 380, 574), 15);
    EXPECT_EQ(getPoint(m.screen, 379, 574), 0);
    EXPECT_EQ(getPoint(m.screen, 419, 574), 15);
    EXPECT_EQ(getPoint(m.screen, 420, 574), 0);
}

TEST_F(HudTest, EmptyTextDrawsNothing) {
    // Index 3 is neither ink nor background in the three styles tried, so a single pixel written
    // by an empty text would lower the count.
    fillScreen(m.screen, 3);
    for (int colour : {-1, -2, 15}) drawTextCentered(m.screen, colour, "", 400, 300);
    EXPECT_EQ(countColour(m.screen, 3), kPixelsPerPage);
}

TEST_F(HudTest, TurboMeterEmptyAndHalf) {
    struct Case {
        int16_t meter;
        // The last red column is 595 + 2 * meter: 50 gives 695 and 99 gives 793. A meter of 0
        // still shows the one red column at 595.
        int lastRed;
    };
    for (const Case c : {Case{0, 595}, Case{50, 695}, Case{99, 793}}) {
        SCOPED_TRACE(c.meter);
        // Filling with 7 tells untouched pixels apart from the meter's inside, which is painted 0.
        fillScreen(m.screen, 7);
        g.turboMeter = c.meter;
        drawTurboMeter(g, m);
        EXPECT_EQ(m.draws(), 0);                    // only a full meter draws a chance
        EXPECT_EQ(getPoint(m.screen, 591, 0), 15);  // the white frame
        EXPECT_EQ(getPoint(m.screen, 799, 20), 15);
        EXPECT_EQ(getPoint(m.screen, 594, 10), 15);
        EXPECT_EQ(getPoint(m.screen, 796, 10), 15);
        EXPECT_EQ(getPoint(m.screen, 595, 3), 12);
        EXPECT_EQ(getPoint(m.screen, c.lastRed, 17), 12);
        EXPECT_EQ(getPoint(m.screen, c.lastRed + 1, 3), 0);  // the empty inside
        EXPECT_EQ(getPoint(m.screen, 795, 17), 0);
        EXPECT_EQ(getPoint(m.screen, 590, 10), 7);  // nothing beside it
        EXPECT_EQ(getPoint(m.screen, 700, 21), 7);
    }
}

TEST_F(HudTest, FullTurboMeterFlickersWhiteOnOneDrawInTen) {
    int white = 0;
    for (uint64_t seed = 1; seed <= 200; ++seed) {
        Machine twin{makeHeadlessBackend(), clockSetup(), DataFolder::inMemory()};
        m.seedRandom(seed);
        // With equal seeds the twin's next uniform() is the number drawTurboMeter used up, so the
        // expected colour can be worked out without touching m's own sequence. Expecting one draw
        // in every round also relies on seedRandom starting the count again.
        twin.seedRandom(seed);
        g.turboMeter = 100;
        drawTurboMeter(g, m);
        ASSERT_EQ(m.draws(), 1);
        // The number is scaled to 1..10 and 3 means white: 0.25 gives 2 + 1 = 3, while 0.31 gives
        // 4 and stays red.
        const int expected = static_cast<int>(twin.uniform() * 10) + 1 == 3 ? 15 : 12;
        white += expected == 15;
        // Column 795 is 595 + 2 * 100, the end of a full bar; the frame beside it at 796 must stay
        // white whichever colour the bar takes.
        for (int x : {595, 700, 795}) ASSERT_EQ(getPoint(m.screen, x, 10), expected) << seed;
        ASSERT_EQ(getPoint(m.screen, 796, 10), 15);
    }
    // About 20 of the 200 seeds should give white. The bounds are wide, yet they fail if the
    // flicker never happens or comes up on half the draws.
    EXPECT_GT(white, 5);
    EXPECT_LT(white, 50);
}

// The colour also selects the check: 0 goes to expectLeft, where x is the left edge, and anything
// else to expectCentred, where x is the middle.
struct Expected {
    int colour;  // 0 for the left-aligned yellow rows
    std::string text;
    int x, y;
};

// The list names only the rows a case is about; other rows may be on the page without failing it.
struct HudCase {
    const char* name;
    std::function<void(GameState&)> set;
    std::vector<Expected> texts;
};

// Most figures get a 0 appended: score 12 reads 120, and speed -0.5 floors to -1 and reads -10. A
// minus sign takes the place of the space after the colon. A score of 0 stays a single 0, while
// the records then read 00.
TEST_F(HudTest, RowsShowTheirNumbersInTheirPlaces) {
    const std::string deg(1, kDegreeSign);
    const HudCase cases[] = {
        {"a fresh game",
         [](GameState& s) { s.speed = 30; },
         {{10, "Score: 0", 300, 0},
          {10, "Speed: 300", 500, 0},
          {0, "High Score: 00", 0, 0},
          {0, "Best Trick Score: 00", 0, 20}}},
        {"score 12", [](GameState& s) { s.score = 12; }, {{10, "Score: 120", 300, 0}}},
        {"score -35", [](GameState& s) { s.score = -35; }, {{10, "Score:-350", 300, 0}}},
        {"turbo top speed", [](GameState& s) { s.speed = 64.75f; }, {{10, "Speed: 640", 500, 0}}},
        {"speed floors", [](GameState& s) { s.speed = -0.5f; }, {{10, "Speed:-10", 500, 0}}},
        {"messages",
         [](GameState& s) {
             s.messageLine1 = "Niiiiice!";
             s.messageLine2 = "Combo!";
         },
         {{15, "Niiiiice!", 400, 75}, {15, "Combo!", 400, 95}}},
        {"spin text",
         [&](GameState& s) { s.spinText = " 180" + deg; },
         {{-1, " 180" + deg, 400, 574}}},
        {"trick points in the air",
         [](GameState& s) { s.trickPoints = 12; },
         {{-1, "Trick: 120", 400, 587}}},
        {"last trick in Arcade",
         [](GameState& s) { s.lastTrickPoints = 12; },
         {{15, "Trick: 120", 400, 587}}},
        {"flips in the air",
         [](GameState& s) {
             s.frontFlipCount = 2;
             s.backFlipCount = 3;
             s.rollCount = 4;
         },
         {{15, "Frontflips X2", 200, 587},
          {15, "Backflips X3", 600, 587},
          {15, "Rolls X4", 50, 587}}},
        {"kick flips",
         [](GameState& s) {
             s.kickFlipMode = 1;
             s.frontFlipCount = 1;
             s.backFlipCount = 2;
         },
         {{15, "Kick Flips X1", 200, 587}, {15, "Kick Flips X2", 600, 587}}},
        {"last flips in Arcade",
         [](GameState& s) {
             s.lastFrontFlips = 2;
             s.lastBackFlips = 1;
             s.lastRollCount = 3;
         },
         {{15, "Frontflips X2", 200, 587},
          {15, "Backflips X1", 600, 587},
          {15, "Rolls X3", 50, 587}}},
        {"records of the mode played",
         [](GameState& s) {
             // All four records differ, so reading the field of the other mode, or the wrong kind
             // of record, shows up as a wrong number.
             s.arcadeHighScore = 5;
             s.simHighScore = 7;
             s.arcadeBestTrick.score = 8;
             s.simBestTrick.score = 9;
         },
         {{0, "High Score: 50", 0, 0}, {0, "Best Trick Score: 80", 0, 20}}},
        {"records in Simulation",
         [](GameState& s) {
             s.gameMode = 1;
             s.arcadeHighScore = 5;
             s.simHighScore = -7;
             s.arcadeBestTrick.score = 8;
             s.simBestTrick.score = 9;
         },
         {{0, "High Score:-70", 0, 0}, {0, "Best Trick Score: 90", 0, 20}}},
        {"Simulation, a level landing",
         [](GameState& s) {
             s.gameMode = 1;
             s.landingPercent = 100;
             s.lastTrickPoints = 12;
             // These flips get rows of their own at the same place, but the landing message is 25
             // characters, x 300 to 499, and hides them.
             s.lastFrontFlips = 1;
             s.lastBackFlips = 2;
         },
         {{-1, "Nice Landing!  12 Points!", 400, 587}}},
        {"Simulation, a tilted landing",
         [](GameState& s) {
             s.gameMode = 1;
             s.landingPercent = 86.4f;
             s.lastTrickPoints = 12;
         },
         {{15, "86% landing.", 600, 587}, {10, " 120 points earned.", 200, 587}}},
        {"Simulation, the last flips share the middle",
         [](GameState& s) {
             // Both flip rows are centred on 400 here, and the back flips are drawn last. Only
             // their cells are compared, since the longer front flip text sticks out 4 pixels on
             // each side.
             s.gameMode = 1;
             s.lastFrontFlips = 1;
             s.lastBackFlips = 2;
         },
         {{15, "Backflips X2", 400, 587}}},
    };
    for (const HudCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh state keeps the fields set by one case from bringing up rows in the next.
        g = GameState{};
        c.set(g);
        fillScreen(m.screen, 0);
        drawHud(g, m.screen);
        EXPECT_EQ(m.draws(), 0);
        for (const Expected& e : c.texts) {
            if (e.colour == 0) {
                expectLeft(e.text, e.x, e.y);
            } else {
                expectCentred(e.colour, e.text, e.x, e.y);
            }
        }
    }
}

TEST_F(HudTest, ConditionalRowsStayAwayWhenNotDue) {
    struct Case {
        const char* name;
        std::function<void(GameState&)> set;
    };
    const Case cases[] = {
        {"nothing to show", [](GameState&) {}},
        {"negative counts",
         [](GameState& s) {
             // Negative values must hide a row just as 0 does, so a test for "not zero" in the
             // drawing code would fail here.
             s.trickPoints = -3;
             s.frontFlipCount = -1;
             s.lastRollCount = -2;
         }},
        {"last trick points in Simulation",
         [](GameState& s) {
             s.gameMode = 1;
             s.lastTrickPoints = 12;
         }},
        {"landing percent in Arcade",
         [](GameState& s) {
             s.landingPercent = 86;
             s.lastTrickPoints = 0;
         }},
        {"a missed trick in Simulation",
         [](GameState& s) {
             // A negative percentage brings up neither of the two landing messages.
             s.gameMode = 1;
             s.landingPercent = -20;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g = GameState{};
        c.set(g);
        fillScreen(m.screen, 0);
        drawHud(g, m.screen);
        EXPECT_TRUE(rowsEmpty(34, 599));  // below the top rows: nothing at all
    }
}

TEST_F(HudTest, LaterRowsCoverEarlierOnes) {
    // In Simulation the front flips lie under the back flips and both under
    // the level landing; in Arcade the rolls in the air cover the last rolls.
    g.gameMode = 1;
    g.lastFrontFlips = 1;
    g.lastBackFlips = 2;
    g.landingPercent = 100;
    g.lastTrickPoints = 3;
    drawHud(g, m.screen);
    // "Frontflips X1" is one cell wider each side than "Backflips X2": those
    // cells lie under "Nice Landing!  3 Points!", which is wider still.
    expectCentred(-1, "Nice Landing!  3 Points!", 400, 587);

    g = GameState{};
    // The two counts give texts of equal length, so both rows fill the same cells and the digit
    // alone tells which was drawn last.
    g.lastRollCount = 8;
    g.rollCount = 1;
    fillScreen(m.screen, 0);
    drawHud(g, m.screen);
    expectCentred(15, "Rolls X1", 50, 587);
}

}  // namespace
