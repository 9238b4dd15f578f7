// The crash screen that ends a run, and the taunts after a missed trick.
#pragma once

#include "game/game_state.h"
#include "gfx/machine.h"

void showCrashScreen(GameState& g, Machine& m);
void pickTaunt(GameState& g, Machine& m);
