// Trick detection and scoring: the rotation events, the in-air messages and
// read-outs, and the best-trick check after a good landing.
#pragma once

#include <string>

#include "game/game_state.h"
#include "gfx/machine.h"

void forwardFlipCompleted(GameState& g, Machine& m);
void backwardFlipCompleted(GameState& g, Machine& m);
void rollCompleted(GameState& g);
void halfSpinCompleted(GameState& g, int direction);

void spinTextAndRocketAirStep(GameState& g);
void flipMessageStep(GameState& g);
void comboLineStep(GameState& g);

// The spin read-out: a blank, INT(|turns| x 360) and the degree sign.
std::string spinReadout(double spinTurns);
void bestTrickCheck(GameState& g);
