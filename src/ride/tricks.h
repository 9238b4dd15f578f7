// Trick detection and scoring: the rotation events, the in-air messages and
// read-outs, and the best-trick check after a good landing.
#pragma once

#include <string>

#include "machine/machine.h"
#include "state/game_state.h"

// Adds to the jump's trick points, which saturate in their 16-bit field.
void addTrickPoints(GameState& g, int points);
// Takes the last trick off the display: its points, landing, flips, rolls and comment.
void clearLastTrick(GameState& g);
// Ends the tricks under way: spin, pose, kick flip, a roll stop asked for, the spin read-out.
void clearTricksUnderWay(GameState& g);

void forwardFlipCompleted(GameState& g, Machine& m);
void backwardFlipCompleted(GameState& g, Machine& m);
void rollCompleted(GameState& g);
void halfSpinCompleted(GameState& g, int direction);

void spinTextAndRocketAirStep(GameState& g);
void flipMessageStep(GameState& g);
void comboLineStep(GameState& g);

// The spin read-out: a blank, INT(|turns| x 360) and the degree sign.
std::string spinReadout(double spinTurns);
// The trick just landed, as the records would keep it were it the mode's best: its
// points (Simulation: scaled by the landing), flips, name, rolls, spin, extras and the
// landing (Arcade: 100, which Arcade's record does not keep).
BestTrick landedTrick(const GameState& g);
// Makes the landing the best trick of its mode when it beats the one kept; true when it did.
bool bestTrickCheck(GameState& g);
