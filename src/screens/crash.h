// The crash that ends a run: the crash screen, then the record screens.
#pragma once

#include "machine/machine.h"
#include "state/game_events.h"
#include "state/game_state.h"

// The burning bike, "GAME OVER" and the final score; waits for a key.
void showCrashScreen(GameState& g, Machine& m);
// The crash screen, the new best trick and high score screens where they apply,
// and the game over that restarts the program at the next frame; `events` (if any)
// hears of the crash, the records saved and the game over.
void runCrashScreens(GameState& g, Machine& m, GameEvents* events = nullptr);
