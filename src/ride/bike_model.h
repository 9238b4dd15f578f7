// The bike figure: its rest shape, the rider's poses, its placement on the
// screen and its orientation by spin, roll, pitch and ramp tilt.
#pragma once

#include "machine/machine.h"
#include "state/game_state.h"

constexpr int kBikePointCount = 19;

// Centre of the spin, roll, pitch and kickout turns, and of the ramp tilt.
constexpr Point3 kBikePivot{195, 555, 0};
constexpr Point3 kTiltPivot{181, 563, 0};

void resetBikeModel(GameState& g);
void placeBikeModel(GameState& g);
// The kickout held out earns 5 points about every other frame (one draw a frame).
void kickoutPointsStep(GameState& g, Machine& m);
// Turns the placed figure into bikePoints by spin (after this frame's spinRotationStep),
// roll, pitch and ramp tilt.
void orientBike(GameState& g);
void orientKickoutBike(GameState& g, int spin);
// Moves points 1..19 of bikePoints by (0, nearest(height), 0).
void liftBikeToHeight(GameState& g);
