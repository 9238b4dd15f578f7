// Drawing the bike figure from its points.
#pragma once

#include "kit/kit.h"
#include "state/game_state.h"

// The wheels, frame and rider through bikePoints 1..19; in the fire colours after a crash.
void drawBike(const GameState& g, Screen& s);
