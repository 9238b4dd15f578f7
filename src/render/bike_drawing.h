// Drawing the bike figure, and the zoom-in that opens every run.
#pragma once

#include "game/game_state.h"
#include "gfx/machine.h"

void drawBike(GameState& g, Machine& m);
void playIntroZoom(GameState& g, Machine& m);
