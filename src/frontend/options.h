// The options screen and the settings file rqvtpz.ini.
#pragma once

#include <string>

#include "game/game_state.h"
#include "gfx/machine.h"

constexpr const char* kSettingsFile = "rqvtpz.ini";

// Returns through Enter, having set gameMode, frameDelay and fastestSpeed;
// Escape ends the program.
void runOptionsScreen(GameState& g, Machine& m);
// The initial file of a fresh install: a middle speed, Arcade.
std::string freshSettingsFile();
