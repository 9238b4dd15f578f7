/*
 * Draws the bike and rider on a headless machine's page and reads pixels back to check shapes,
 * places and colours. The fixture prepares a rest figure before each test, which then changes the
 * state it cares about and calls drawBike. The drawing works from the points in GameState, so a
 * new pose shows only after placeBikeModel and then orientBike have run. One test bypasses both
 * and writes the points itself to tell the strokes apart.
 */
#include "render/bike_drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

#include "render/render_fixture.h"
#include "ride/bike_model.h"

namespace {

class BikeDrawingTest : public RenderTest {
protected:
    void SetUp() override {
        placeBikeModel(g);
        orientBike(g);  // the rest figure: axles (231, 555) and (168, 555), head (215, 508)
    }
    int at(int x, int y) const { return getPoint(m.screen, x, y); }
    // The distinct values on the drawing page, background 0 included, so one comparison catches a
    // stray colour anywhere.
    std::set<int> coloursOnPage() const {
        const auto& page = m.screen.page(m.screen.drawPage);
        return {page.begin(), page.end()};
    }
};

TEST_F(BikeDrawingTest, RestFigureHasRoundWheelsOnTheGroundAndAHead) {
    drawBike(g, m.screen);
    struct Probe {
        int x, y, colour;
    };
    // Wheels have radius 15 about the axles: 231 + 15 = 246 is lit and 247 is not, 555 + 15 = 570
    // is lit and 571 is not. The hollow probes lie 5 to the side of an axle and 5 below it.
    const Probe probes[] = {
        {246, 555, 15}, {216, 555, 15}, {231, 540, 15}, {231, 570, 15},  // front wheel
        {183, 555, 15}, {153, 555, 15}, {168, 540, 15}, {168, 570, 15},  // rear wheel
        {236, 560, 0},  {163, 560, 0},                                   // hollow wheels
        {215, 508, 7},  {220, 508, 7},  {215, 503, 7},                   // the head's disc
        {210, 536, 10},                                                  // the frame top
        {247, 555, 0},  {231, 571, 0},
    };
    for (const Probe& p : probes) EXPECT_EQ(at(p.x, p.y), p.colour) << p.x << "," << p.y;
    EXPECT_EQ(coloursOnPage(), (std::set<int>{0, 7, 10, 15}));
}

TEST_F(BikeDrawingTest, KickoutDrawsFlatWheels) {
    g.kickoutActive = 1;  // the points stay as they are: only the wheel shape changes
    drawBike(g, m.screen);
    for (int cx : {231, 168}) {
        SCOPED_TRACE(cx);
        // The flat wheel keeps its half width of 15 but reaches only 5 up and down, so rows 550
        // and 560 are lit in place of 540 and 570.
        EXPECT_EQ(at(cx + 15, 555), 15);
        EXPECT_EQ(at(cx - 15, 555), 15);
        EXPECT_EQ(at(cx, 550), 15);
        EXPECT_EQ(at(cx, 560), 15);
        EXPECT_EQ(at(cx, 540), 0);  // where a round wheel would be
        EXPECT_EQ(at(cx, 570), 0);
    }
}

TEST_F(BikeDrawingTest, FirePaletteDrawsEveryStrokeIn250) {
    struct Case {
        int16_t pose, kickout;
    };
    for (const Case c : {Case{0, 0}, Case{1, 0}, Case{2, 0}, Case{0, 1}}) {
        SCOPED_TRACE(testing::Message() << "pose " << c.pose << " kickout " << c.kickout);
        g = GameState{};
        g.riderPose = c.pose;
        g.kickoutActive = c.kickout;
        g.pitch = 30;  // a turned figure, so that few strokes overlap
        placeBikeModel(g);
        orientBike(g);
        // Both draws start from this copy, so whatever the first may leave in g cannot alter the
        // second.
        const GameState before = g;

        setDrawPage(m.screen, 0);
        fillScreen(m.screen, 0);
        drawBike(g, m.screen);
        g = before;
        g.firePalette = 1;
        setDrawPage(m.screen, 1);
        fillScreen(m.screen, 0);
        drawBike(g, m.screen);

        const auto& normal = m.screen.page(0);
        const auto& fire = m.screen.page(1);
        int lit = 0;
        for (std::size_t i = 0; i < fire.size(); ++i) {
            // The palette may change a stroke's colour but not its shape: the same pixels must be
            // lit on both pages.
            ASSERT_EQ(fire[i] != 0, normal[i] != 0) << "pixel " << i;
            if (fire[i] != 0) {
                ASSERT_EQ(fire[i], 250) << "pixel " << i;
                ++lit;
            }
        }
        // Two empty pages would pass the loop above; this rules them out.
        EXPECT_GT(lit, 200);
    }
}

// The strokes are told apart by spreading the 19 points round a large circle,
// where every stroke is a chord of its own.
TEST_F(BikeDrawingTest, StrokesJoinTheRightPointsInTheirColours) {
    struct Stroke {
        int a, b, colour;
    };
    const Stroke strokes[] = {{2, 3, 10},  {3, 4, 10},  {1, 5, 10},  {13, 14, 10}, {6, 7, 7},
                              {7, 8, 7},   {8, 9, 7},   {7, 18, 7},  {18, 19, 7},  {10, 11, 7},
                              {11, 12, 7}, {15, 16, 7}, {17, 16, 7}, {15, 10, 7}};
    // Twenty entries let the point number be the index; entry 0 stays unused.
    double px[20] = {}, py[20] = {};
    for (int i = 1; i <= 19; ++i) {
        // Neighbours on this circle are about 82 pixels apart, so a wheel of radius 15 on one
        // point cannot reach the next. Point 1 lands on (636, 381).
        const double a = 2 * std::numbers::pi * i / 19;
        px[i] = std::round(400 + 250 * std::cos(a));
        py[i] = std::round(300 + 250 * std::sin(a));
        g.bikePoints[i] = {static_cast<int16_t>(px[i]), static_cast<int16_t>(py[i]), 0};
    }
    drawBike(g, m.screen);

    // Looks at the 3 by 3 block round a spot, because rounding can put a line's pixel one off the
    // exact midpoint.
    auto nearby = [&](double x, double y, int colour) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (at(static_cast<int>(std::round(x)) + dx,
                       static_cast<int>(std::round(y)) + dy) == colour)
                    return true;
        return false;
    };
    auto distanceToStroke = [&](double x, double y, const Stroke& s) {
        const double ax = px[s.a], ay = py[s.a], bx = px[s.b], by = py[s.b];
        // t is how far along the stroke the nearest spot lies, held to 0..1 so that anything past
        // an end is measured to that end.
        const double t = std::clamp(((x - ax) * (bx - ax) + (y - ay) * (by - ay)) /
                                        ((bx - ax) * (bx - ax) + (by - ay) * (by - ay)),
                                    0.0, 1.0);
        return std::hypot(x - ax - t * (bx - ax), y - ay - t * (by - ay));
    };

    for (const Stroke& s : strokes) {
        EXPECT_TRUE(nearby((px[s.a] + px[s.b]) / 2, (py[s.a] + py[s.b]) / 2, s.colour))
            << "stroke " << s.a << "-" << s.b;
    }
    // No other pair of points is joined (where no real stroke, wheel or head lies close by).
    for (int a = 1; a <= 19; ++a) {
        for (int b = a + 1; b <= 19; ++b) {
            const double mx = (px[a] + px[b]) / 2, my = (py[a] + py[b]) / 2;
            bool onStroke = false;
            // Midpoints within 4 of a stroke, or 20 of a wheel or head centre, are passed over,
            // since nearby could pick up that drawing's pixels. This also skips the real strokes,
            // whose own midpoints are at distance 0.
            for (const Stroke& s : strokes) onStroke |= distanceToStroke(mx, my, s) < 4;
            for (int round : {1, 2, 6}) onStroke |= std::hypot(mx - px[round], my - py[round]) < 20;
            if (onStroke) continue;
            EXPECT_FALSE(nearby(mx, my, 10) || nearby(mx, my, 7) || nearby(mx, my, 15))
                << "pair " << a << "-" << b;
        }
    }
    // Wheels on 1 and 2, the head on 6.
    EXPECT_EQ(at(static_cast<int>(px[1]) + 15, static_cast<int>(py[1])), 15);
    EXPECT_EQ(at(static_cast<int>(px[2]) + 15, static_cast<int>(py[2])), 15);
    EXPECT_EQ(at(static_cast<int>(px[6]), static_cast<int>(py[6])), 7);
}

TEST_F(BikeDrawingTest, DrawsThePointsAsTheyAreNotTheModelPlacedForTheNextFrame) {
    // Without orientBike the new pose reaches bikeModel only; bikePoints still hold the seated
    // figure from SetUp.
    g.riderPose = 1;
    placeBikeModel(g);  // as the frame loop does just before drawing
    drawBike(g, m.screen);
    EXPECT_EQ(g.bikeModel[6], (Point3{203, 468, 0}));  // the standing head, placed
    EXPECT_EQ(at(215, 508), 7);                        // but this frame's head is seated
}

}  // namespace
