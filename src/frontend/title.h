// The title screen: title line, menu, credits, instructions, records table.
#pragma once

#include "game/game_state.h"
#include "gfx/machine.h"

void drawTitleScreen(GameState& g, Machine& m);
