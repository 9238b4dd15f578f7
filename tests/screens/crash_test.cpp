// The crash screen at every speed, its final score, and the taunts.
#include "screens/crash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "machine/random.h"
#include "render/hud.h"
#include "screens/screens_fixture.h"

namespace {

using screens_test::centredTextAt;
using screens_test::machineWithKeys;
using screens_test::pixel;

class CrashScreen : public ::testing::Test {
protected:
    std::unique_ptr<GameState> state = std::make_unique<GameState>();
    GameState& g = *state;

    // The machine as the frame loop leaves it at a crash: page 1 drawn and just cleared, page 0
    // shown.
    ScriptedMachine crashMachine(const std::vector<screens_test::TimedKey>& keys) {
        auto m = machineWithKeys(keys);
        m->seedRandom(7);
        g.drawPage = 1;
        g.shownPage = 0;
        fillScreen(m->screen, 3);
        setDrawPage(m->screen, 1);
        return m;
    }
};

// At the fastest speed: a black page with the four texts and the score, nothing more.
TEST_F(CrashScreen, AtTheFastestSpeedShowsOnlyTheTextsOnBlack) {
    g.fastestSpeed = 1;
    g.score = 12;
    g.height = -40;
    auto m = crashMachine({{4, "k"}});
    m->enterKey("q");  // held over from play
    const auto palette = m->screen.palette;
    showCrashScreen(g, *m);

    EXPECT_EQ(m->screen.shownPage, 1);
    auto reference = std::make_unique<Screen>();
    for (auto [x, y] : {std::pair{500, 0}, {300, 0}, {200, 587}, {600, 587}}) {
        drawTextCentered(*reference, 15, "You Crashed!", x, y);
    }
    drawTextCentered(*reference, 15, "Final Score: 120", 400, 500);
    EXPECT_TRUE(m->screen.page(1) == reference->page(0));
    EXPECT_EQ(m->draws(), 0);
    EXPECT_EQ(g.firePalette, 0);
    EXPECT_EQ(m->screen.palette, palette);
    EXPECT_EQ(g.bikePoints[1].y, 0);  // the bike is not moved
    EXPECT_EQ(m->tick(), 4);          // the held key did not end it
}

TEST_F(CrashScreen, WritesTheFinalScoreWithItsSignAndTheExtraZero) {
    struct Case {
        int32_t score;
        const char* text;
    };
    const Case cases[] = {{0, "Final Score: 00"},
                          {-35, "Final Score:-350"},
                          {123456, "Final Score: 1234560"},
                          {INT32_MIN, "Final Score:-21474836480"}};
    for (const Case& c : cases) {
        g.fastestSpeed = 1;
        g.score = c.score;
        auto m = crashMachine({{2, "k"}});
        showCrashScreen(g, *m);
        EXPECT_TRUE(centredTextAt(m->screen, 1, 15, c.text, 400, 500));
    }
}

// A key pressed while the smoke rises skips the flying letters; the screen
// still waits for a fresh key after "Press any key...".
TEST_F(CrashScreen, AKeyDuringTheSmokeSkipsTheFlyingLetters) {
    g.height = -50;
    g.score = 3;
    auto m = crashMachine({{20, "k"}, {500, "k"}});
    showCrashScreen(g, *m);

    EXPECT_EQ(m->screen.shownPage, 1);
    EXPECT_EQ(m->draws(), 9);  // one smoke cooling a pass, nothing for the letters
    EXPECT_GE(g.smokeCooling, 0);
    EXPECT_LE(g.smokeCooling, 3);
    EXPECT_EQ(g.firePalette, 1);
    for (int i = 1; i <= 19; ++i) EXPECT_EQ(g.bikePoints[i].y, -50) << "point " << i;
    EXPECT_EQ(g.bikePoints[0].y, 0);
    // "GAME OVER" was captured, then erased from the top left.
    int lit = 0;
    for (int k = 1; k <= 72 * 12; ++k) lit += g.pixelBuffer[k] == 15;
    EXPECT_GT(lit, 50);
    EXPECT_EQ(g.pixelBuffer[72 * 12 + 1], 0);
    for (int y = 0; y < 14; ++y) {
        for (int x = 0; x < 72; ++x) ASSERT_EQ(pixel(m->screen, 1, x, y), 0) << x << ", " << y;
    }
    EXPECT_TRUE(centredTextAt(m->screen, 1, -1, "Press any key...", 400, 450));
    EXPECT_TRUE(centredTextAt(m->screen, 1, 15, "Final Score: 30", 400, 500));
    EXPECT_TRUE(centredTextAt(m->screen, 1, 15, "You Crashed!", 600, 587));
    EXPECT_EQ(m->tick(), 500);
}

TEST_F(CrashScreen, WithoutAKeyTheLettersFlyAndTheScreenWaits) {
    auto m = crashMachine({{2000, "k"}});
    showCrashScreen(g, *m);
    EXPECT_GT(m->draws(), 9 + 2 * 72 * 12);  // every pixel of the letters draws its start
    EXPECT_TRUE(centredTextAt(m->screen, 1, -1, "Press any key...", 400, 450));
    EXPECT_EQ(m->tick(), 2000);
}

}  // namespace
