// The ground line, the scrolling ramp, and the speed lines and turbo streaks behind the bike.
#include "render/scenery.h"

#include "state/colours.h"
#include "state/numbers.h"

namespace {
constexpr int kGroundY = 570;
}  // namespace

void drawGroundAndRamp(const GameState& g, Screen& s) {
    const int foot = 800 - g.trackPos;
    const int h = g.rampHeight;
    const int edge = static_cast<int>(nearest(foot + 1.5 * h));  // the slope runs 1.5 x its height
    const int top = kGroundY - h;

    drawLine(s, kModeReplace, kGroundWhite, 0, kGroundY, foot, kGroundY);
    drawLine(s, kModeReplace, kLightGreen, foot, kGroundY, edge, top);
    drawLine(s, kModeReplace, kLightGreen, edge, kGroundY, edge, top);
    drawLine(s, kModeReplace, kLightGreen, foot, kGroundY, edge, kGroundY);
    drawLine(s, kModeReplace, kGroundWhite, edge, kGroundY, 800, kGroundY);
}

void drawSpeedLines(Screen& s) {
    drawLine(s, kModeReplace, kGrey, 190, 535, 130, 535);
    drawLine(s, kModeReplace, kGrey, 210, 542, 140, 542);
    drawLine(s, kModeReplace, kGrey, 150, 555, 110, 555);
}

void drawTurboStreaks(Machine& m) {
    struct Streak {
        int rightEnd, colour;
    };
    static constexpr Streak kStreaks[] = {{190, kLightRed}, {210, kRed}, {150, kLightRed}, {175, kLightRed}, {235, kLightRed}};
    // Each streak jumps to a fresh height every frame, so the flame flickers.
    for (const Streak& st : kStreaks) {
        const int y = 532 + m.oneIn(25);
        drawLine(m.screen, kModeReplace, st.colour, st.rightEnd, y, 0, y);
    }
}
