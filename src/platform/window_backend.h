// The SDL2 window back end: the picture scaled into a resizable window, the
// keyboard, the bell, and a retrace clock that sleeps between ticks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "machine/machine.h"

struct WindowOptions {
    bool fullscreen = false;
    int scale = 0;  // 0: the largest whole multiple of 800 x 600 that fits the desktop
    // The window's icon: iconSize x iconSize pixels of red, green, blue and alpha bytes, row
    // by row; none when empty.
    std::vector<uint8_t> icon;
    int iconSize = 0;
};

// nullptr with the cause in `error` when no window can be opened (no display).
std::unique_ptr<Backend> makeWindowBackend(const WindowOptions& options, std::string& error);
