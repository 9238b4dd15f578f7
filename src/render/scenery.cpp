// The ground line, the scrolling ramp and the turbo streaks behind the bike.
#include "render/scenery.h"

#include "game/numbers.h"
#include "ride/motion.h"

namespace {
constexpr int kGroundY = 570;
}  // namespace

void drawGroundAndRamp(GameState& g, Machine& m) {
    // The bike stands still on the screen; the track scrolls under it.
    advanceTrack(g);
    const int foot = 800 - g.trackPos;
    const int h = g.rampHeight;
    const int edge = static_cast<int>(nearest(foot + 1.5 * h));  // the slope runs 1.5 x its height
    const int top = kGroundY - h;

    Screen& s = m.screen;
    drawLine(s, kModeReplace, 250, 0, kGroundY, foot, kGroundY);
    drawLine(s, kModeReplace, 10, foot, kGroundY, edge, top);
    drawLine(s, kModeReplace, 10, edge, kGroundY, edge, top);
    drawLine(s, kModeReplace, 10, foot, kGroundY, edge, kGroundY);
    drawLine(s, kModeReplace, 250, edge, kGroundY, 800, kGroundY);
}

void drawTurboStreaks(Machine& m) {
    struct Streak {
        int rightEnd, colour;
    };
    static constexpr Streak kStreaks[] = {{190, 12}, {210, 4}, {150, 12}, {175, 12}, {235, 12}};
    // Each streak jumps to a fresh height every frame, so the flame flickers.
    for (const Streak& st : kStreaks) {
        const int y = 532 + m.oneIn(25);
        drawLine(m.screen, kModeReplace, st.colour, st.rightEnd, y, 0, y);
    }
}
