// Bike motion: turbo, rotation about the three axes, the ride-out, the ramp,
// the take-off, the climb and the fall, and the track's scroll.
#pragma once

#include "machine/machine.h"
#include "state/game_state.h"

void turboRefillStep(GameState& g, Machine& m);
void turboBurnStep(GameState& g);
void rotationStep(GameState& g, Machine& m);
void spinRotationStep(GameState& g);
void rideOutStep(GameState& g, Machine& m);
void rampStep(GameState& g);
void jumpStep(GameState& g, Machine& m);
void fallStep(GameState& g);
void advanceTrack(GameState& g);
