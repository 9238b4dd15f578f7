// Landing evaluation: waits for the falling bike to reach the ground, then
// judges the landing (missed trick or good landing), scores it and clears the
// jump for the ride-out. A crash's screens are the frame loop's to show.
#include "ride/landing.h"

#include "render/hud.h"
#include "ride/taunts.h"
#include "ride/tricks.h"
#include "state/colours.h"
#include "state/numbers.h"

namespace {

// Brings an angle into 0..360; a negative whole turn gives 360, never 0.
void normalise(float& angle) {
    if (angle < 0) {
        while (angle <= 0) angle = static_cast<float>(angle + 360.0);
    }
    if (angle > 360) {
        while (angle >= 360) angle = static_cast<float>(angle - 360.0);
    }
}

bool between(double low, double v, double high) { return low < v && v < high; }

void missedTrick(GameState& g, Machine& m) {
    // The words flash: the page being drawn is shown at once.
    drawTextCentered(m.screen, kWhite, "Trick Missed", 500, 0);
    drawTextCentered(m.screen, kWhite, "Trick Missed", 200, 587);
    drawTextCentered(m.screen, kWhite, "Trick Missed", 600, 587);
    m.showPage(g.drawPage);
    if (g.gameMode == 0) g.score = saturate32(static_cast<int64_t>(g.score) - 35);
    g.messageLine2.clear();
    if (m.oneIn(11) == 3) pickTaunt(g, m);
    g.score = saturate32(static_cast<int64_t>(g.score) - 35);

    // Nothing of the jump is shown or kept, and the bike rolls on slowly.
    g.speed = 15;
    clearLastTrick(g);
    clearTricksUnderWay(g);
}

// The bonuses and comments of a good landing, in their order; each comment
// replaces the one before, so the last that applies is shown.
void landingBonuses(GameState& g, Machine& m) {
    const bool manyFlips = g.backFlipCount > 1 || g.frontFlipCount > 1;
    if (g.backFlipCount > 3) g.messageLine1 = "Niiiiice!";
    if (g.frontFlipCount > 3) g.messageLine1 = "Tiiiiight!";
    // Only spins in the positive direction: spinTurns is signed.
    if (g.spinTurns * 360.0 > 900) {
        addTrickPoints(g, 100);
        g.messageLine1 = "Yeah!";
    }
    if (g.spinTurns * 360.0 > 1800) {
        addTrickPoints(g, 100);
        g.messageLine1 = "Getting dizzy yet...";
    }
    if (manyFlips && g.spinTurns != 0 && g.rollCount > 0) {
        addTrickPoints(g, 100);
        if (g.riderPose > 0) addTrickPoints(g, 150);
        g.messageLine1 = "Nicely done!";
    } else if (manyFlips && g.riderPose > 0) {
        addTrickPoints(g, 100);
    }
    if (g.riderPose == 1) {
        addTrickPoints(g, 50);
        g.messageLine1 = "Careful!";
    }

    // The deviation from level, the short way round.
    const double deviation = g.pitch <= 75 ? static_cast<double>(g.pitch) : 360.0 - g.pitch;
    g.landingPercent = static_cast<float>(100 - 2 * deviation);
    if (g.gameMode == 0) g.landingPercent = 100;

    if (g.speed > 35) addTrickPoints(g, 3);
    if (g.speed > 50) {
        addTrickPoints(g, 10);
        g.messageLine1 = "Speed demon!";
    }
    if (g.landingPercent == 100 && g.gameMode == 1) {
        addTrickPoints(g, 50);
        g.messageLine1 = "Precision!";
    }
    // A jump of flips alone, landed facing forwards and seated, is worth nothing.
    if (g.spinFacing == 0 && g.rollCount == 0 && g.kickFlipMode == 0 && g.riderPose == 0) {
        g.trickPoints = 0;
        if (m.oneIn(3) == 3) g.messageLine1 = "Very Lame!";
    }
    // Landed backwards: the spin's sign decides whether the fakie gains or loses.
    if (isOddHalf(g.spinFacing)) {
        g.trickPoints = saturate16(nearest(g.trickPoints + g.spinTurns * 72.0));
        g.messageLine1 = "Fakie!";
    }
}

// True when the landing raised the mode's best trick.
bool goodLanding(GameState& g, Machine& m) {
    landingBonuses(g, m);
    const double earned = g.trickPoints * static_cast<double>(g.landingPercent) / 100;
    g.score = saturate32(nearest(g.score + earned));
    g.lastTrickPoints = saturate16(nearest(earned));
    g.lastFrontFlips = g.frontFlipCount;
    g.lastBackFlips = g.backFlipCount;
    g.lastRollCount = g.rollCount;
    if (g.spinTurns != 0) {
        g.spinText = spinReadout(g.spinTurns);
    } else {
        g.spinText.clear();
    }
    return bestTrickCheck(g);
}

void clearJump(GameState& g) {
    g.rollRatePositive = 0;
    g.rollRateNegative = 0;
    g.frontFlipRate = 0;
    g.backFlipRate = 0;
    g.rollAngle = 0;
    g.height = 0;
    g.spinStep = 0;
    g.rocketAirUsed = 0;
    g.riderPose = 0;
    g.backFlipCount = 0;
    g.frontFlipCount = 0;
    g.trickPoints = 0;
    g.rollCount = 0;
    g.kickFlipMode = 0;
    g.kickoutActive = 0;
    g.jumpTimer = -1;
    // pitch and spinFacing are left for the ride-out to level and turn round.
    g.rideOutFrames = 20;
}

}  // namespace

bool isCrash(const GameState& g) {
    return between(90, g.pitch, 280) || between(50, g.rollAngle, 310) || between(4, g.spinStep, 9) ||
           between(-9, g.spinStep, -4) || g.kickoutActive != 0;
}

bool touchDownStep(GameState& g, Machine& m) {
    if (g.jumpTimer != -2) return false;
    // Every falling frame may earn a point, whether or not the ground is reached.
    if (m.oneIn(15) == 3) addTrickPoints(g, 1);
    if (g.height < 0) return false;

    g.messageLine2.clear();
    g.spinText.clear();
    normalise(g.pitch);
    normalise(g.rollAngle);
    return true;
}

void judgeLanding(GameState& g, Machine& m, GameEvents* events) {
    LandingJudged judged;
    judged.missed = between(75, g.pitch, 300);
    if (judged.missed) {
        missedTrick(g, m);
    } else {
        judged.newBestTrick = goodLanding(g, m);
        judged.points = g.lastTrickPoints;
        judged.trick = landedTrick(g);
    }
    judged.score = g.score;
    judged.landingPercent = g.landingPercent;
    judged.afterCrash = g.gameOver == 1;
    clearJump(g);
    if (events) events->landed(m, judged);
}
