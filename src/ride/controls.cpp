// Rider controls: one key a frame, applied at once to the rider's inputs.
#include "ride/controls.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "state/numbers.h"

namespace {

bool is(const std::string& key, char lower, char upper) {
    return key.size() == 1 && (key[0] == lower || key[0] == upper);
}

// Starts a rate at 2 when it rests, then either divides the opposite running
// rate or speeds this one up: the Space/B rule in the air.
void flipKey(GameState& g, float& rate, float& opposite) {
    const bool arcade = g.gameMode == 0;
    if (rate == 0) rate = 2;
    if (opposite > 0) {
        opposite = static_cast<float>(opposite / (arcade ? 1.8 : 2.0));
    } else {
        rate = heldFinite(rate * (arcade ? 1.6 : 1.5));
        if (g.masterMode == 0 && rate > 42) rate = 42;
    }
}

// A roll key starts its roll or speeds it up; against the other roll it only
// asks for a stop at the next completed turn.
void rollKey(GameState& g, float& rate, const float& opposite) {
    if (rate == 0) rate = 2;
    if (opposite > 0) {
        g.rollStopPending = 1;
    } else {
        rate = static_cast<float>(std::min(rate * 1.6, 80.0));
    }
}

void kickoutKey(GameState& g) {
    // Pull in: only while neither flip turns faster than 40 a frame.
    if (g.kickoutActive == 1 && std::abs(g.backFlipRate) <= 40 && std::abs(g.frontFlipRate) <= 40) {
        g.kickoutActive = 0;
        g.backFlipRate = 0;
        g.frontFlipRate = 0;
    }
    // Kick out: once a jump, before the first completed flip.
    if (inFlight(g) && g.backFlipCount == 0 && g.frontFlipCount == 0 && g.kickFlipMode == 0) {
        g.backFlipRate = 0;
        g.frontFlipRate = 0;
        g.kickFlipMode = 1;
        g.kickoutActive = 1;
        g.riderPose = 0;
    }
}

// Space: a forward flip in the air, gas on the ground.
void spaceKey(GameState& g) {
    if (inFlight(g)) {
        flipKey(g, g.frontFlipRate, g.backFlipRate);
        return;
    }
    // Speed only changes at the foot of the ramp or while riding out; up the
    // slope the key just applies the cap.
    if (g.trackPos < 615 || g.rideOutFrames > 0) g.speed = heldFinite(g.speed * 1.15);
    if (g.gameMode == 0) {
        if (g.speed > 40 && g.masterMode == 0 && g.turboActive == 0) g.speed = 40;
    } else {
        if (g.speed > 43 && g.masterMode == 0) g.speed = 43;
    }
}

// B: a backward flip in the air, the brake on the ground.
void brakeKey(GameState& g) {
    if (inFlight(g)) {
        flipKey(g, g.backFlipRate, g.frontFlipRate);
        return;
    }
    if (g.trackPos < 615 || g.rideOutFrames > 0) g.speed = static_cast<float>(g.speed / 1.15);
    if (g.speed < 5) g.speed = 5;
}

}  // namespace

bool inFlight(const GameState& g) {
    return g.trackPos > g.rampHeight * 1.5 + 600 && g.rideOutFrames == 0;
}

void readRiderControls(GameState& g, Machine& m) {
    g.keyText = m.readKey();
    // One key a frame: whatever else was typed meanwhile is lost.
    m.discardKeys();
    applyRiderKey(g);
}

void applyRiderKey(GameState& g) {
    const std::string& key = g.keyText;
    // Once the kickout of this jump is pulled in, the bike cannot be flipped until it lands.
    const bool flipsLocked = g.kickFlipMode == 1 && g.kickoutActive == 0;

    if (is(key, 'q', 'Q') && g.spinFacing == 0 && g.rollCount == 0 && g.kickFlipMode == 0) {
        g.riderPose = static_cast<int16_t>(g.riderPose == 0 ? 1 : g.riderPose == 1 ? 2 : 0);
    }
    if (is(key, 'm', 'M')) kickoutKey(g);
    if (is(key, 'h', 'H') && inFlight(g)) rollKey(g, g.rollRatePositive, g.rollRateNegative);
    if (is(key, 'g', 'G') && inFlight(g)) rollKey(g, g.rollRateNegative, g.rollRatePositive);
    if (key.size() == 1 && key[0] == keys::kEnter && g.gameMode == 0) g.turboActive = 1;
    if (key == " " && !flipsLocked) spaceKey(g);
    if (is(key, 'v', 'V') && inFlight(g)) {
        g.spinRate = g.spinRate < 0 ? 0.0f : static_cast<float>(g.spinRate + 0.6);
        if (g.spinRate > 5) g.spinRate = 5;
    }
    if (is(key, 'n', 'N') && inFlight(g)) {
        g.spinRate = g.spinRate > 0 ? 0.0f : static_cast<float>(g.spinRate - 0.6);
        if (g.spinRate < -5) g.spinRate = -5;
    }
    if (key == "~") {
        g.score = 0;
        g.messageLine1 = "No cheating!";
    }
    if (is(key, 'b', 'B') && !flipsLocked) brakeKey(g);
}
