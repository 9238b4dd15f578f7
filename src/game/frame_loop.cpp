#include "game/frame_loop.h"

#include "render/bike_drawing.h"
#include "render/hud.h"
#include "render/scenery.h"
#include "ride/bike_model.h"
#include "ride/controls.h"
#include "ride/landing.h"
#include "ride/motion.h"
#include "ride/tricks.h"
#include "screens/crash.h"

void landingStep(GameState& g, Machine& m, GameEvents* events) {
    if (!touchDownStep(g, m)) return;
    if (isCrash(g)) runCrashScreens(g, m, events);
    judgeLanding(g, m, events);
}

RunEnd runFrameLoop(GameState& g, Machine& m, PassWatcher* watcher) {
    for (;;) {
        if (std::optional<RunEnd> end = playOnePass(g, m, watcher)) return *end;
    }
}

std::optional<RunEnd> playOnePass(GameState& g, Machine& m, PassWatcher* watcher) {
    if (watcher) watcher->passBegun(m);
    turboRefillStep(g, m);

    // Show the page drawn last and clear the other; the frame lasts one retrace
    // for the flip plus frameDelay more (the game speed).
    m.showPage(g.shownPage);
    setDrawPage(m.screen, g.drawPage);
    fillScreen(m.screen, 0);
    m.waitRetrace(g.frameDelay);

    rotationStep(g, m);
    spinTextAndRocketAirStep(g);

    // A crash ended the run in the last frame: start the program again.
    if (g.gameOver == 1) {
        if (watcher) watcher->passEnded(g, m, "restart");
        return RunEnd::restart;
    }

    // The figure turns by the spin of this frame; a kickout held out may earn points.
    spinRotationStep(g);
    kickoutPointsStep(g, m);
    orientBike(g);
    rideOutStep(g, m);
    rampStep(g);
    flipMessageStep(g);
    jumpStep(g, m);
    fallStep(g);
    landingStep(g, m, watcher);
    liftBikeToHeight(g);

    // Drawn in this order, so the display lies over everything else.
    if (g.gameMode == 0) drawTurboMeter(g, m);
    // The model is placed now for the next frame's orientBike; this frame draws
    // the points that orientBike and the height already moved.
    placeBikeModel(g);
    drawBike(g, m.screen);
    if (g.speed > 35 && g.height == 0) {
        if (g.turboActive == 1 && g.gameMode == 0) {
            drawTurboStreaks(m);
        } else {
            drawSpeedLines(m.screen);
        }
    }
    turboBurnStep(g);
    comboLineStep(g);
    // The bike stands still on the screen; the track scrolls under it.
    advanceTrack(g);
    drawGroundAndRamp(g, m.screen);
    readRiderControls(g, m);

    // Escape leaves at once: this frame's display is never drawn or shown.
    if (g.keyText == keys::plain(keys::kEscape)) {
        if (watcher) watcher->passEnded(g, m, "escape");
        return RunEnd::escape;
    }

    drawHud(g, m.screen);
    if (watcher) watcher->passDrawn(m);
    std::swap(g.drawPage, g.shownPage);
    if (watcher) watcher->passEnded(g, m, "swap");
    return std::nullopt;
}
