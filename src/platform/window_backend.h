// The SDL2 window back end: the picture scaled into a resizable window, the
// keyboard and game controllers, the bell, and a retrace clock that sleeps between
// ticks and stands still while the game is paused.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "machine/controller_map.h"
#include "machine/keyboard_map.h"
#include "machine/machine.h"

// Writes a screenshot of the shown page with its colour registers (F12) and returns the
// words for the player, a short line (where it went, or why it could not be written).
// The app fills it in: the window itself writes no image files.
using ShotSaver = std::function<std::string(const std::vector<uint8_t>& page,
                                            const std::array<Rgb6, 256>& palette)>;

struct WindowOptions {
    bool fullscreen = false;
    int scale = 0;  // 0: as remembered, else the largest whole multiple that fits the desktop
    ControllerMap controllers = defaultControllerMap();  // what game controllers type
    KeyboardMap keyboard;  // what the keys type for the game: each itself unless mapped
    bool pausable = true;  // false while a script plays: its clock never stops
    std::string title;  // the window's title; empty: the game's name
    // Watching a recording: the keys steer the replay instead of the game. Space pauses
    // and goes on, Right and Left play faster (2x, 4x) and slower, Escape ends.
    bool watching = false;
    // The window's icon: iconSize x iconSize pixels of red, green, blue and alpha bytes, row
    // by row; none when empty.
    std::vector<uint8_t> icon;
    int iconSize = 0;
    // The folder where the window's size, place, full screen and scaling are remembered
    // (window.txt), read as it opens and written as it closes; empty: nowhere.
    std::string userDataFolder;
    // The readable-contrast view (kit/contrast.h): the colours shown, never the pages.
    bool contrast = false;
    ShotSaver saveShot;  // none: F12 does nothing
};

// nullptr with the cause in `error` when no window can be opened (no display).
std::unique_ptr<Backend> makeWindowBackend(const WindowOptions& options, std::string& error);
