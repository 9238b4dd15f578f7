// The size a window first takes: a whole multiple of 800 x 600, within the desktop.
#pragma once

#include <string>

#include "kit/kit.h"

struct WindowSize {
    int width = kScreenWidth;
    int height = kScreenHeight;
    std::string note;  // why the size asked for was not taken; empty when it was
};

// `scale` times 800 x 600, or for 0 the largest whole multiple that fits the usable area of
// the desktop (usableWidth x usableHeight) with room for a window's frame. Never larger than
// the usable area: a smaller whole multiple, or where none fits the largest 4:3 size that
// does, with a note that says so when `scale` was asked for.
WindowSize windowSizeFor(int scale, int usableWidth, int usableHeight);
