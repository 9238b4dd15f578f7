// The heads-up display: centred text, the turbo meter and the overlay drawn
// over everything else at the end of each frame.
#include "render/hud.h"

#include <algorithm>
#include <climits>
#include <string>

#include "state/colours.h"
#include "state/numbers.h"

void drawTextCentered(Screen& s, int colour, std::string_view text, int x, int y) {
    if (text.empty()) return;
    int ink = colour;
    int background = 0;
    if (colour == kBlackOnWhite) {
        ink = kBlack;
        background = kWhite;
    } else if (colour == kBlackOnBlue) {
        ink = kBlack;
        background = kBlue;
    }
    // Cells are 8 wide, so the text starts half its width left of x; a text
    // wider than the screen starts off its left edge and the kit clips it.
    const int64_t left = int64_t{x} - 4 * static_cast<int64_t>(text.size());
    drawText(s, kModeReplace, ink, background, text,
             static_cast<int>(std::max<int64_t>(left, INT_MIN)), y);
}

void drawTurboMeter(const GameState& g, Machine& m) {
    Screen& s = m.screen;
    fillBox(s, kModeReplace, kWhite, 591, 0, 800, 20);
    const int end = 595 + 2 * g.turboMeter;
    if (g.turboMeter == 100) {
        // A full meter flickers white about one frame in ten.
        fillBox(s, kModeReplace, m.oneIn(10) == 3 ? kWhite : kLightRed, 595, 3, end, 17);
    } else {
        fillBox(s, kModeReplace, kBlack, 595, 3, 795, 17);
        fillBox(s, kModeReplace, kLightRed, 595, 3, end, 17);
    }
}

namespace {

// Points and the speed are held a tenth of what is shown.
std::string tenfold(int64_t n) {
    return padded(n) + "0";
}

void left(Screen& s, const std::string& text, int x, int y) {
    drawText(s, kModeReplace, kYellow, kBlack, text, x, y);
}

}  // namespace

void drawHud(const GameState& g, Screen& s) {
    const bool arcade = g.gameMode == 0;
    const std::string front = g.kickFlipMode == 0 ? "Frontflips X" : "Kick Flips X";
    const std::string back = g.kickFlipMode == 0 ? "Backflips X" : "Kick Flips X";

    drawTextCentered(s, kWhite, g.messageLine1, 400, 75);
    drawTextCentered(s, kWhite, g.messageLine2, 400, 95);
    if (g.score != 0) {
        drawTextCentered(s, kLightGreen, "Score:" + tenfold(g.score), 300, 0);
    } else {
        drawTextCentered(s, kLightGreen, "Score:" + padded(0), 300, 0);
    }
    drawTextCentered(s, kLightGreen, "Speed:" + tenfold(intFloor(g.speed)), 500, 0);
    if (!g.spinText.empty()) drawTextCentered(s, kBlackOnWhite, g.spinText, 400, 574);

    // The bottom row: later texts cover earlier ones where they share a place.
    if (g.trickPoints > 0) drawTextCentered(s, kBlackOnWhite, "Trick:" + tenfold(g.trickPoints), 400, 587);
    if (g.lastTrickPoints > 0 && arcade) {
        drawTextCentered(s, kWhite, "Trick:" + tenfold(g.lastTrickPoints), 400, 587);
    }
    if (g.frontFlipCount > 0) drawTextCentered(s, kWhite, front + bare(g.frontFlipCount), 200, 587);
    if (g.lastFrontFlips > 0) {
        drawTextCentered(s, kWhite, front + bare(g.lastFrontFlips), arcade ? 200 : 400, 587);
    }
    if (g.backFlipCount > 0) drawTextCentered(s, kWhite, back + bare(g.backFlipCount), 600, 587);
    if (g.lastBackFlips > 0) {
        drawTextCentered(s, kWhite, back + bare(g.lastBackFlips), arcade ? 600 : 400, 587);
    }
    if (g.lastRollCount > 0) drawTextCentered(s, kWhite, "Rolls X" + bare(g.lastRollCount), 50, 587);
    if (g.rollCount > 0) drawTextCentered(s, kWhite, "Rolls X" + bare(g.rollCount), 50, 587);

    left(s, "Best Trick Score:" + tenfold(bestTrickOf(g).score), 0, 20);
    left(s, "High Score:" + tenfold(highScoreOf(g)), 0, 0);

    if (!arcade && g.landingPercent > 0) {
        if (g.landingPercent == 100.0f) {
            drawTextCentered(s, kBlackOnWhite, "Nice Landing! " + padded(g.lastTrickPoints) + " Points!", 400,
                             587);
        } else {
            drawTextCentered(s, kWhite, bare(intFloor(g.landingPercent)) + "% landing.", 600, 587);
            drawTextCentered(s, kLightGreen, tenfold(g.lastTrickPoints) + " points earned.", 200, 587);
        }
    }
}
