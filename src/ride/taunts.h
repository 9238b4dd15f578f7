// The taunts that a missed trick may earn on the second message line.
#pragma once

#include "machine/machine.h"
#include "state/game_state.h"

// One of the fifteen taunts, drawn at random, on messageLine2.
void pickTaunt(GameState& g, Machine& m);
