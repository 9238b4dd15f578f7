// The screens that announce a new best trick or a new high score, and save them.
#pragma once

#include "machine/machine.h"
#include "state/game_state.h"

void showNewBestTrick(GameState& g, Machine& m);
void showNewHighScore(GameState& g, Machine& m);
