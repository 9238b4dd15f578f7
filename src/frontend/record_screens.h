// The screens that announce a new best trick or a new high score, and save them.
#pragma once

#include "game/game_state.h"
#include "gfx/machine.h"

void showNewBestTrick(GameState& g, Machine& m);
void showNewHighScore(GameState& g, Machine& m);
