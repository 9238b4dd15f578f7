// Trick detection and scoring: the rotation events raised by the motion steps,
// the in-air messages and read-outs, and the best-trick check after a landing.
#include "ride/tricks.h"

#include <cmath>

#include "state/numbers.h"

namespace {

// A completed flip either way: counts only in the air, not while levelling
// after a landing. With the kickout out it is a kick flip, worth more, and beeps.
void flipCompleted(GameState& g, Machine& m, int16_t& count) {
    if (g.rideOutFrames != 0) return;
    if (g.kickFlipMode == 0) {
        g.trickPoints = saturate16(nearest(g.trickPoints + 90 + static_cast<double>(g.speed)));
    } else if (g.kickFlipMode == 1) {
        g.trickPoints = saturate16(nearest(g.trickPoints + 200 + static_cast<double>(g.speed)));
        m.bell();
    }
    count = saturate16(count + 1);
}

}  // namespace

void addTrickPoints(GameState& g, int points) {
    g.trickPoints = saturate16(g.trickPoints + points);
}

void clearLastTrick(GameState& g) {
    g.lastTrickPoints = 0;
    g.landingPercent = 0;
    g.lastBackFlips = 0;
    g.lastFrontFlips = 0;
    g.lastRollCount = 0;
    g.rollCount = 0;
    g.messageLine1.clear();
}

void clearTricksUnderWay(GameState& g) {
    g.spinRate = 0;
    g.spinTurns = 0;
    g.spinFacing = 0;
    g.riderPose = 0;
    g.kickFlipMode = 0;
    g.rollStopPending = 0;
    g.spinText.clear();
}

void forwardFlipCompleted(GameState& g, Machine& m) {
    flipCompleted(g, m, g.frontFlipCount);
}

void backwardFlipCompleted(GameState& g, Machine& m) {
    flipCompleted(g, m, g.backFlipCount);
}

void rollCompleted(GameState& g) {
    g.rollCount = saturate16(g.rollCount + 1);
    addTrickPoints(g, 12);
}

void halfSpinCompleted(GameState& g, int direction) {
    // spinTurns follows the direction of the first half turn; turns back score but do not count.
    if (direction > 0 && g.spinTurns >= 0) g.spinTurns = static_cast<float>(g.spinTurns + 0.5);
    if (direction < 0 && g.spinTurns <= 0) g.spinTurns = static_cast<float>(g.spinTurns - 0.5);
    addTrickPoints(g, 45);
}

void spinTextAndRocketAirStep(GameState& g) {
    if (g.spinTurns != 0 && g.height < 0) g.spinText = spinReadout(g.spinTurns);
    if (g.riderPose == 2) {
        g.rocketAirUsed = 1;
        addTrickPoints(g, 5);
    }
}

void flipMessageStep(GameState& g) {
    if (g.backFlipCount > 5) {
        g.messageLine1 = "Niiiiice!";
        g.riderPose = 2;
    }
    if (g.frontFlipCount > 5) {
        g.messageLine1 = "Tiiiiight!";
        g.riderPose = 2;
    }
    // Rocket air always ends before the ground.
    if (g.riderPose == 2 && g.height > -200) g.riderPose = 0;
}

void comboLineStep(GameState& g) {
    if (g.backFlipCount > 1 || g.frontFlipCount > 1) {
        if (g.spinTurns != 0 && g.rollCount > 0) {
            g.messageLine2 = "Combo!";
        } else {
            g.messageLine2.clear();
        }
    }
}

std::string spinReadout(double spinTurns) {
    return " " + std::to_string(intFloor(std::fabs(spinTurns) * 360)) + kDegreeSign;
}

BestTrick landedTrick(const GameState& g) {
    const bool arcade = g.gameMode == 0;
    // Ties, and no flips at all, count as forwards.
    const bool backwards = g.frontFlipCount < g.backFlipCount;
    BestTrick trick;
    trick.flips = backwards ? g.backFlipCount : g.frontFlipCount;
    trick.score =
        arcade ? g.trickPoints
               : saturate16(nearest(g.trickPoints * static_cast<double>(g.landingPercent) / 100));
    if (trick.flips != 0) {
        trick.name = g.kickFlipMode == 1 ? "Kick Flips X"
                     : backwards         ? "Back Flips X"
                                         : "Front Flips X";
    }
    if (g.riderPose == 1) trick.name = "Standing " + trick.name;

    trick.extras = isOddHalf(g.spinFacing) ? "to fakie" : "";
    if (g.rocketAirUsed == 1) trick.extras = "rocket air " + trick.extras;
    if (g.kickFlipMode == 1 && trick.flips == 0) trick.extras = "kickout " + trick.extras;

    trick.rolls = g.rollCount;
    trick.spin = g.spinTurns > 0 ? saturate16(nearest(g.spinTurns * 360.0)) : int16_t{0};
    trick.landing = g.landingPercent;
    return trick;
}

bool bestTrickCheck(GameState& g) {
    const bool arcade = g.gameMode == 0;
    if (!(bestTrickOf(g).score < g.trickPoints)) return false;
    // Simulation compares the raw points with the stored, scaled record, and
    // asks for more than half the record's landing.
    if (!arcade && !(g.landingPercent > g.simBestTrick.landing / 2.0)) return false;

    BestTrick& record = arcade ? g.arcadeBestTrick : g.simBestTrick;
    // Arcade keeps no landing with its best trick: the record's stays as it was.
    const float keptLanding = record.landing;
    record = landedTrick(g);
    if (arcade) record.landing = keptLanding;
    g.newBestTrick = 1;
    // Points are held in tens: the appended "0" makes 452 read as 4520.
    g.messageLine2 = "A New Record!!!" + padded(record.score) + "0 points.";
    return true;
}
