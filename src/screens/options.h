// The options screen, which reads and saves the settings file rqvtpz.ini.
#pragma once

#include <cstdint>
#include <string>

#include "formats/settings_file.h"
#include "machine/machine.h"
#include "state/game_state.h"

// Returns through Enter, having set gameMode, frameDelay and fastestSpeed;
// Escape ends the program.
void runOptionsScreen(GameState& g, Machine& m);
// Reads rqvtpz.ini: the speed brought into -1..6, any row but 105 taken as
// Simulation; a missing file or fewer than two numbers ends the program.
Settings loadSettings(Machine& m);
