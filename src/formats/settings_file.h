// The settings file rqvtpz.ini as bytes: the game speed and the chosen mode, as the
// options screen's cursor row, one number a line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

constexpr const char* kSettingsFile = "rqvtpz.ini";
// The cursor rows of the two modes; each is also the y of the crosses' centre.
constexpr int16_t kArcadeRow = 105;
constexpr int16_t kSimulationRow = 146;
constexpr int16_t kFastestSetting = -1;
constexpr int16_t kSlowestSetting = 6;

// The two lines of the settings file.
struct Settings {
    int16_t speedSetting = 0;  // -1 fastest, 0..5, 6 slowest
    int16_t cursorRow = kArcadeRow;
};

// The settings of the file's bytes: the speed brought into -1..6, any row but 105 taken as
// Simulation. nullopt, with why in `cause`, when it holds fewer than two whole numbers.
std::optional<Settings> readSettingsFile(std::string_view bytes, std::string& cause);
// The file's bytes: each number in decimal, then CR LF.
std::string settingsFileText(const Settings& settings);
// The initial file of a fresh install: a middle speed, Arcade.
std::string freshSettingsFile();
