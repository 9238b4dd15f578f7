// Start-up: everything between the program's start (or a restart after a game
// over) and the first frame of play.
#pragma once

#include <string>
#include <string_view>

#include "machine/machine.h"
#include "state/game_state.h"

// The hidden code word: the tail, leading blanks removed and folded to lower
// case, starts with these 14 letters.
bool isMasterCode(std::string_view tail);
// A tail that gives the code word's effect, for a replay of a game that had it.
std::string masterTail();
void startUp(GameState& g, Machine& m, std::string_view tail);
