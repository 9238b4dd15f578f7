// Landing evaluation: crash, missed trick or good landing, and its score.
#pragma once

#include "game/game_state.h"
#include "gfx/machine.h"

void landingStep(GameState& g, Machine& m);
