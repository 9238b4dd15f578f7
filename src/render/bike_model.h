// The bike figure: its rest shape, the rider's poses, its placement on the
// screen and its orientation by spin, roll, pitch and ramp tilt.
#pragma once

#include "game/game_state.h"
#include "gfx/machine.h"

constexpr int kBikePointCount = 19;

// Centre of the spin, roll, pitch and kickout turns, and of the ramp tilt.
constexpr Point3 kBikePivot{195, 555, 0};
constexpr Point3 kTiltPivot{181, 563, 0};

void resetBikeModel(GameState& g);
void placeBikeModel(GameState& g);
void orientBike(GameState& g, Machine& m);
void orientKickoutBike(GameState& g, int spin);
// Moves points 1..19 of bikePoints by (0, nearest(height), 0).
void liftBikeToHeight(GameState& g);
