// The ground line, the ramp and the turbo streaks.
#pragma once

#include "game/game_state.h"
#include "gfx/machine.h"

void drawGroundAndRamp(GameState& g, Machine& m);
void drawTurboStreaks(Machine& m);
