// Drawing the bike figure from bikePoints.
#include "render/bike_drawing.h"

#include "state/colours.h"

namespace {

struct Stroke {
    int from, to;
};

constexpr Stroke kFrameStrokes[] = {{2, 3}, {3, 4}, {1, 5}, {13, 14}};
constexpr Stroke kRiderStrokes[] = {{6, 7},   {7, 8},   {8, 9},   {7, 18},  {18, 19},
                                    {10, 11}, {11, 12}, {15, 16}, {17, 16}, {15, 10}};

void line(Screen& s, int colour, const Point3& a, const Point3& b) {
    drawLine(s, kModeReplace, colour, a.x, a.y, b.x, b.y);
}

}  // namespace

void drawBike(const GameState& g, Screen& s) {
    const auto& p = g.bikePoints;
    const bool fire = g.firePalette == 1;
    const int wheels = fire ? kGroundWhite : kWhite;
    const int frame = fire ? kGroundWhite : kLightGreen;
    const int rider = fire ? kGroundWhite : kGrey;

    // The wheels keep their size whatever the turn; only the kickout, which
    // lays the bike on its side, shows them edge-on as flat ellipses.
    for (int axle : {1, 2}) {
        if (g.kickoutActive != 0) {
            drawEllipse(s, kModeReplace, wheels, p[axle].x, p[axle].y, 15, 5);
        } else {
            drawCircle(s, kModeReplace, wheels, p[axle].x, p[axle].y, 15);
        }
    }
    for (const Stroke& st : kFrameStrokes) line(s, frame, p[st.from], p[st.to]);
    fillCircle(s, kModeReplace, rider, p[6].x, p[6].y, 6);
    for (const Stroke& st : kRiderStrokes) line(s, rider, p[st.from], p[st.to]);
}
