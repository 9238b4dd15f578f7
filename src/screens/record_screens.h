// The screens that announce a new best trick or a new high score, and save them.
#pragma once

#include "machine/machine.h"
#include "state/game_events.h"
#include "state/game_state.h"

// Each tells `events` (if any) what it saved.
void showNewBestTrick(GameState& g, Machine& m, GameEvents* events = nullptr);
void showNewHighScore(GameState& g, Machine& m, GameEvents* events = nullptr);
