// The zoom-in that opens every run: the figure shrinks from ten times its size
// onto the ground line, one step a retrace.
#include "screens/intro_zoom.h"

#include "ride/bike_model.h"
#include "state/numbers.h"

namespace {

struct Stroke {
    int from, to;
};

void line(Screen& s, int colour, const Point3& a, const Point3& b) {
    drawLine(s, kModeReplace, colour, a.x, a.y, b.x, b.y);
}

}  // namespace

void playIntroZoom(GameState& g, Machine& m) {
    if (g.fastestSpeed == 1) return;

    // Leg A and arm A stand out in green while the figure is large.
    struct ZoomStroke {
        int from, to, colour;
    };
    static constexpr ZoomStroke kZoomRider[] = {
        {6, 7, 7},    {7, 8, 10},   {8, 9, 10},  {7, 18, 7},  {18, 19, 7},
        {10, 11, 10}, {11, 12, 10}, {15, 16, 7}, {17, 16, 7}, {15, 10, 7},
    };
    static constexpr Stroke kZoomFrame[] = {{2, 3}, {3, 4}, {1, 5}};

    resetBikeModel(g);
    Screen& s = m.screen;
    int shown = 1;
    for (int step = 0; step < 19; ++step) {
        const double scale = 10.0 - 0.5 * step;
        // Showing the page waits one retrace: the zoom runs one step a refresh.
        m.showPage(shown);
        setDrawPage(s, g.drawPage);
        fillScreen(s, 0);

        // The model's origin sits at (200, 569): the figure grows about it.
        const int factor = static_cast<int>(nearest(160.0 * scale));
        Point3* pts = &g.bikePoints[1];
        scalePoints(kBikePointCount, factor, factor, 0, &g.bikeModel[1], pts);
        translatePoints(kBikePointCount, 200, 569, 0, pts, pts);

        const auto& p = g.bikePoints;
        drawLine(s, kModeReplace, 15, 0, 570, 800, 570);
        const int wheel = static_cast<int>(nearest(15.0 * scale));
        drawCircle(s, kModeReplace, 15, p[1].x, p[1].y, wheel);
        drawCircle(s, kModeReplace, 15, p[2].x, p[2].y, wheel);
        for (const Stroke& st : kZoomFrame) line(s, 10, p[st.from], p[st.to]);
        fillCircle(s, kModeReplace, 7, p[6].x, p[6].y, static_cast<int>(nearest(6.0 * scale)));
        for (const ZoomStroke& st : kZoomRider) line(s, st.colour, p[st.from], p[st.to]);

        const int drawn = g.drawPage;
        g.drawPage = static_cast<int16_t>(shown);
        shown = drawn;
    }
    // The last page drawn is shown by the first frame of the run.
}
