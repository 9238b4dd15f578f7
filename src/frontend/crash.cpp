#include "frontend/crash.h"

#include <array>
#include <string>

#include "game/hud.h"
#include "game/numbers.h"
#include "game/pace.h"
#include "game/palette.h"
#include "render/bike_drawing.h"
#include "render/bike_model.h"
#include "render/effects.h"
#include "render/scenery.h"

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

const std::array<const char*, 15> kTaunts{
    "Loser.",
    "Sucka.",
    "You're not worthy to lick KoRvAlIxs big toe.",
    "Come on, my mom can do better!",
    "Land a trick once in a while.",
    "You must be smarter than the ground.",
    "Beatiful how you screwed that landing up.",
    "Idiot!",
    "This is boring. Loser.",
    "What was that!?",
    "Stop before you hurt yourself.",
    "Maybe you should read the instructions.",
    "I'm glad I'm not as dumb as you are.",
    "Gravity 1, you 0. Gravity is undefeated.",
    "KORVALIX OWNS YOU.",
};

// The burning bike, with smoke rising off it.
void drawWreck(GameState& g, Machine& m) {
    liftBikeToHeight(g);
    loadFirePalette(g, m);
    drawBike(g, m);
    drawGroundAndRamp(g, m);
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
    drawTextCentered(s, 15, "You Crashed!", 500, 0);
    drawTextCentered(s, 15, "You Crashed!", 300, 0);
    drawTextCentered(s, 15, "You Crashed!", 200, 587);
    drawTextCentered(s, 15, "You Crashed!", 600, 587);
    if (animated) flyGameOver(g, m);
    drawTextCentered(s, 15, "Final Score:" + padded(g.score) + "0", 400, 500);
    if (animated) {
        drawTextCentered(s, -1, "Press any key...", 400, 450);
        m.discardKeys();
    }
    m.waitForKey();
}

void pickTaunt(GameState& g, Machine& m) {
    g.messageLine2 =
        kTaunts[static_cast<std::size_t>(m.oneIn(static_cast<int>(kTaunts.size())) - 1)];
}
