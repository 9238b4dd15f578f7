// The options screen and the settings file rqvtpz.ini.
#pragma once

#include <cstdint>
#include <string>

#include "machine/machine.h"
#include "state/game_state.h"

constexpr const char* kSettingsFile = "rqvtpz.ini";
// The cursor rows of the two modes; each is also the y of the crosses' centre.
constexpr int16_t kArcadeRow = 105;
constexpr int16_t kSimulationRow = 146;

// Returns through Enter, having set gameMode, frameDelay and fastestSpeed;
// Escape ends the program.
void runOptionsScreen(GameState& g, Machine& m);
// The initial file of a fresh install: a middle speed, Arcade.
std::string freshSettingsFile();

// The two lines of the settings file.
struct Settings {
    int16_t speedSetting = 0;  // -1 fastest, 0..5, 6 slowest
    int16_t cursorRow = kArcadeRow;
};
// Reads rqvtpz.ini: the speed brought into -1..6, any row but 105 taken as
// Simulation; a missing file or fewer than two numbers ends the program.
Settings loadSettings(Machine& m);
// The file's bytes: each number in decimal, then CR LF.
std::string settingsFileText(const Settings& settings);
