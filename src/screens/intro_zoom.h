// The zoom-in that opens every run (start-up step 9), skipped at the fastest speed.
#pragma once

#include "machine/machine.h"
#include "state/game_state.h"

// Draws its 19 steps on alternate pages; leaves the last one for the first frame to show.
void playIntroZoom(GameState& g, Machine& m);
