// The title screen: title line, menu, credits, instructions, records table.
#pragma once

#include "machine/machine.h"
#include "state/game_state.h"

void drawTitleScreen(GameState& g, Machine& m);
