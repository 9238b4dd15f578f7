#include "screens/crash.h"

#include <string>

#include "render/bike_drawing.h"
#include "render/hud.h"
#include "render/scenery.h"
#include "ride/bike_model.h"
#include "ride/motion.h"
#include "screens/effects.h"
#include "screens/record_screens.h"
#include "state/colours.h"
#include "state/numbers.h"
#include "state/pace.h"
#include "state/palette.h"

namespace {

constexpr int kSmokePasses = 9;
constexpr int kSmokeTop = 500;
constexpr int kSmokeBottom = 600;
constexpr int kSmokeLeft = 130;
constexpr int kSmokeRight = 260;

// "GAME OVER" is captured at the top left, 8 pixels a character, 12 rows.
constexpr int kCaptureWidth = 72;
constexpr int kCaptureHeight = 12;
constexpr int kFlyMaxStep = 5;

// The burning bike, with smoke rising off it.
void drawWreck(GameState& g, Machine& m) {
    liftBikeToHeight(g);
    loadFirePalette(g, m);
    placeBikeModel(g);
    drawBike(g, m.screen);
    advanceTrack(g);
    drawGroundAndRamp(g, m.screen);
    for (int pass = 0; pass < kSmokePasses; ++pass) {
        g.smokeCooling = saturate16(nearest(3 * m.uniform()));
        for (int y = kSmokeTop; y <= kSmokeBottom; ++y) smokeRow(g, m, y, kSmokeLeft, kSmokeRight);
        // The passes are paced so that the smoke rises at the same speed anywhere.
        m.waitRetrace(kSmokeRetracesPerPass);
    }
}

// "GAME OVER" is drawn, captured and erased, then flies together in the
// middle; a key already waiting is taken and skips the flight.
void flyGameOver(GameState& g, Machine& m) {
    Screen& s = m.screen;
    drawText(s, kModeReplace, 15, 0, "GAME OVER", 0, 0);
    captureRect(g, m, 1, 1, kCaptureWidth, kCaptureHeight);
    drawText(s, kModeReplace, 0, 0, "GAME OVER", 0, 0);
    if (m.readKey().empty()) {
        flyInText(g, m, 1, 1, kCaptureWidth, kCaptureHeight, 400 - kCaptureWidth / 2,
                  300 - kCaptureHeight / 2, kFlyMaxStep);
    }
}

}  // namespace

void showCrashScreen(GameState& g, Machine& m) {
    Screen& s = m.screen;
    m.discardKeys();
    setDrawPage(s, g.drawPage);
    // Everything that follows is drawn in view, on the page the frame just cleared.
    m.showPage(g.drawPage);
    const bool animated = g.fastestSpeed != 1;
    if (animated) drawWreck(g, m);
    drawTextCentered(s, kWhite, "You Crashed!", 500, 0);
    drawTextCentered(s, kWhite, "You Crashed!", 300, 0);
    drawTextCentered(s, kWhite, "You Crashed!", 200, 587);
    drawTextCentered(s, kWhite, "You Crashed!", 600, 587);
    if (animated) flyGameOver(g, m);
    drawTextCentered(s, kWhite, "Final Score:" + padded(g.score) + "0", 400, 500);
    if (animated) {
        drawTextCentered(s, kBlackOnWhite, "Press any key...", 400, 450);
        m.discardKeys();
    }
    m.waitForKey();
}

void runCrashScreens(GameState& g, Machine& m, GameEvents* events) {
    if (events) events->crashed(m, Crash{g.score});
    showCrashScreen(g, m);
    if (g.newBestTrick > 0) showNewBestTrick(g, m, events);
    const int32_t highScore = g.gameMode == 1 ? g.simHighScore : g.arcadeHighScore;
    if (highScore <= g.score) showNewHighScore(g, m, events);
    g.gameOver = 1;
    if (events) events->gameOver(m, GameOver{g.score, g.gameMode});
}
