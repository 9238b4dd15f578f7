#include "game/frame_loop.h"

#include "game/hud.h"
#include "game/trace.h"
#include "render/bike_drawing.h"
#include "render/bike_model.h"
#include "render/scenery.h"
#include "ride/controls.h"
#include "ride/landing.h"
#include "ride/motion.h"
#include "ride/tricks.h"

void drawSpeedLines(Screen& s) {
    drawLine(s, kModeReplace, 7, 190, 535, 130, 535);
    drawLine(s, kModeReplace, 7, 210, 542, 140, 542);
    drawLine(s, kModeReplace, 7, 150, 555, 110, 555);
}

RunEnd runFrameLoop(GameState& g, Machine& m) {
    for (;;) {
        if (std::optional<RunEnd> end = playOnePass(g, m)) return *end;
    }
}

std::optional<RunEnd> playOnePass(GameState& g, Machine& m) {
    m.beginPass();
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
        tracePass(g, m, "restart");
        return RunEnd::restart;
    }

    orientBike(g, m);
    rideOutStep(g, m);
    rampStep(g);
    flipMessageStep(g);
    jumpStep(g, m);
    fallStep(g);
    landingStep(g, m);
    liftBikeToHeight(g);

    // Drawn in this order, so the display lies over everything else.
    if (g.gameMode == 0) drawTurboMeter(g, m);
    drawBike(g, m);
    if (g.speed > 35 && g.height == 0) {
        if (g.turboActive == 1 && g.gameMode == 0) {
            drawTurboStreaks(m);
        } else {
            drawSpeedLines(m.screen);
        }
    }
    turboBurnStep(g);
    comboLineStep(g);
    drawGroundAndRamp(g, m);
    readRiderControls(g, m);

    // Escape leaves at once: this frame's display is never drawn or shown.
    if (g.keyText == keys::plain(keys::kEscape)) {
        tracePass(g, m, "escape");
        return RunEnd::escape;
    }

    drawHud(g, m);
    m.passDrawn();
    std::swap(g.drawPage, g.shownPage);
    tracePass(g, m, "swap");
    return std::nullopt;
}
