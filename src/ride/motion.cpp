// Bike motion: the turbo, the turns about the three axes, and the ride along
// the track, up the ramp, into the air and down again. Every rule acts once a
// frame; there is no time step.
#include "ride/motion.h"

#include <algorithm>
#include <cmath>

#include "ride/tricks.h"
#include "state/numbers.h"

namespace {

// After a completed roll: a stop asked for by the opposite key happens now.
void rollStopCheck(GameState& g) {
    if (g.rollStopPending == 1) {
        g.rollRatePositive = 0;
        g.rollRateNegative = 0;
        g.rollAngle = 0;
    }
}

// A half turn of spin completed in `direction`.
void halfTurn(GameState& g, int direction) {
    g.spinStep = 0;
    g.spinRate = static_cast<float>(g.spinRate / 3.0);
    // Coming round to face forwards again ends the spin.
    if (isOddHalf(g.spinFacing)) g.spinRate = 0;
    if (g.height < 0) {
        halfSpinCompleted(g, direction);
        g.spinFacing = static_cast<float>(g.spinFacing + 0.5 * direction);
    } else {
        g.spinFacing = 0;
        g.spinStep = 0;
        g.spinRate = 0;
    }
}

}  // namespace

void turboRefillStep(GameState& g, Machine& m) {
    if (g.gameMode != 0) return;
    const double now = m.timeOfDay();
    // Mend: Turbo after midnight.
    // A charge time more than a second ahead means the clock passed midnight: charge now.
    if (now > g.nextTurboTick || g.nextTurboTick > now + 1.0) {
        g.nextTurboTick = now + 1.0;
        g.turboMeter = static_cast<int16_t>(g.turboMeter + m.oneIn(3));
        if (g.turboMeter > 100) g.turboMeter = 100;
    }
}

void turboBurnStep(GameState& g) {
    if (g.turboActive != 1 || g.gameMode != 0) return;
    g.turboMeter = static_cast<int16_t>(g.turboMeter - 1);
    g.speed = static_cast<float>(g.turboMeter / 4.0 + 40);
    if (g.turboMeter <= 0) {
        g.turboMeter = 0;
        g.turboActive = 0;
        g.speed = 40;
    }
}

void rotationStep(GameState& g, Machine& m) {
    g.rollAngle = static_cast<float>(g.rollAngle + (static_cast<double>(g.rollRatePositive) - g.rollRateNegative));
    if (g.rollAngle > 360) {
        g.rollAngle = static_cast<float>(g.rollAngle - 360.0);
        rollCompleted(g);
        rollStopCheck(g);
    }
    if (g.rollAngle < -360) {
        g.rollAngle = static_cast<float>(g.rollAngle + 360.0);
        rollCompleted(g);
        rollStopCheck(g);
    }

    g.pitch = heldFinite(g.pitch + (static_cast<double>(g.frontFlipRate) - g.backFlipRate));
    if (g.pitch > 360) {
        g.pitch = static_cast<float>(g.pitch - 360.0);
        forwardFlipCompleted(g, m);
    }
    if (g.pitch < -360) {
        g.pitch = static_cast<float>(g.pitch + 360.0);
        backwardFlipCompleted(g, m);
    }
    // Only uncapped master-mode rates get here: one flip a frame until the reset.
    if (g.pitch < -30000 || g.pitch > 30000) g.pitch = 0;
}

void spinRotationStep(GameState& g) {
    g.spinStep = static_cast<float>(g.spinStep + static_cast<double>(g.spinRate));
    if (g.spinStep >= 12) halfTurn(g, +1);
    if (g.spinStep <= -12) halfTurn(g, -1);
}

void rideOutStep(GameState& g, Machine& m) {
    if (g.rideOutFrames <= 0) return;
    // Level the bike the short way round; a pass over 360 is wrapped by the
    // next rotationStep, which counts nothing while riding out.
    if (g.pitch < 0) g.pitch = static_cast<float>(g.pitch + 360.0);
    if (g.pitch > 180) g.pitch = static_cast<float>(g.pitch + 10.0);
    if (g.pitch <= 180 && g.pitch != 0) g.pitch = static_cast<float>(g.pitch - 10.0);
    // The count runs only while the bike is level.
    if (g.pitch > -10 && g.pitch < 10) {
        g.rampTilt = 0;
        g.pitch = 0;
        g.rideOutFrames = static_cast<int16_t>(g.rideOutFrames - 1);
    }
    // A bike that landed facing backwards turns round: spinStep 1, 5, 9, 13.
    if (g.spinStep > 0) g.spinStep = static_cast<float>(g.spinStep + 3.0);
    if (g.spinStep < 0) g.spinStep = static_cast<float>(g.spinStep - 3.0);
    if (isOddHalf(g.spinFacing)) g.spinStep = static_cast<float>(g.spinStep + 1.0);
    if (g.rideOutFrames <= 0) {
        g.rideOutFrames = 0;
        // The next ramp's foot enters at the right edge of the screen.
        g.trackPos = 0;
        g.rampHeight = static_cast<int16_t>(intFloor(m.uniform() * 100) + 80);
    }
}

void rampStep(GameState& g) {
    // Approach: the nose comes up for each frame that starts in the window, and the
    // next ramp takes the last trick off the display.
    if (g.trackPos > 540 && g.trackPos < 600 && g.rampTilt > -35) {
        g.rampTilt = static_cast<float>(g.rampTilt - 10.0);
        clearLastTrick(g);
    }
    // Climb: the foot is reached during this frame's scroll; the slope is 2/3.
    if (g.trackPos >= 600 - static_cast<double>(g.speed) && -g.height < g.rampHeight && g.jumpTimer == -1 &&
        g.rideOutFrames == 0) {
        g.height = static_cast<float>(g.height - g.speed * (g.rampHeight / (g.rampHeight * 1.5)));
        clearLastTrick(g);
        clearTricksUnderWay(g);
    }
}

void jumpStep(GameState& g, Machine& m) {
    if (!(g.trackPos - g.rampHeight * 1.5 > 600 && -g.height >= g.rampHeight && g.jumpTimer >= -1)) return;
    if (g.jumpTimer == -1) {
        g.height = static_cast<float>(-g.rampHeight);
        // Mend: Saturating fields.
        // Only a master-mode speed beyond 130,000 could leave the field: it saturates.
        g.jumpTimer = saturate16(nearest(g.speed / 4.0 + g.rampHeight / 9.0));
        g.trickPoints = saturate16(nearest(g.jumpTimer / 7.0));
        g.pitch = g.rampTilt;
        g.rampTilt = 0;
    }
    if (m.oneIn(10) == 3) addTrickPoints(g, 1);
    g.height = static_cast<float>(g.height - 0.9 * g.jumpTimer);
    g.jumpTimer = static_cast<int16_t>(g.jumpTimer - 1);
    if (g.jumpTimer <= 0) g.jumpTimer = -2;
}

void fallStep(GameState& g) {
    if (g.jumpTimer != -2) return;
    const double above = 800.0 + g.height;
    float next;
    if (above > 0) {
        next = static_cast<float>(g.height + above * 0.04);
    } else {
        // Mend: Sinking above 800.
        // Higher than 800 the fall would lift the bike: sink back, at least a pixel a frame.
        next = static_cast<float>(g.height + std::max(1.0, 0.04 * -above));
    }
    // Mend: No hang under 800.
    // A few hundredths of a pixel under the 800 line, four per cent of the way is
    // less than the height's single precision can hold: the bike would hang there
    // for ever. It moves on by the least step instead, until the fall can take it.
    if (next == g.height) next = std::nextafter(g.height, 1.0f);
    g.height = next;
}

void advanceTrack(GameState& g) {
    // Mend: Saturating fields.
    // Master-mode speeds can run past the field: hold it there, which still passes the lip.
    g.trackPos = saturate16(nearest(g.trackPos + static_cast<double>(g.speed)));
}
