// Rider controls: one key per frame, applied to the rider's inputs.
#pragma once

#include "machine/machine.h"
#include "state/game_state.h"

// The air controls' test: past the ramp's lip and not riding out a landing.
bool inFlight(const GameState& g);
// Reads one key into keyText, discards the rest of the buffer, applies the key.
void readRiderControls(GameState& g, Machine& m);
// Applies keyText as read (the second half of readRiderControls).
void applyRiderKey(GameState& g);
