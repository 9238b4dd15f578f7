// One frame's worth of kit work, without the retrace wait: clear the page,
// draw the bike's lines, wheels and a disc, turn its 19 points three times and
// write a line of the heads-up display.

#include <benchmark/benchmark.h>

#include <array>

#include "kit/kit.h"
#include "kit/kit_reference.h"

namespace {

constexpr std::array<Point3, 19> kFigure{{{231, 555, 0},  {168, 555, 0},  {181, 536, 0},   {218, 536, 0},
                                          {206, 530, 0},  {215, 508, 0},  {184, 536, 0},   {206, 543, 7},
                                          {193, 555, 9},  {203, 518, -6}, {204, 529, -8},  {212, 533, -10},
                                          {206, 530, -10}, {206, 530, 9}, {203, 518, 5},   {204, 529, 7},
                                          {212, 533, 9},  {206, 543, -8}, {193, 555, -10}}};

// Pairs of figure points joined by a line, as the bike is drawn.
constexpr std::array<std::array<int, 2>, 20> kJoins{{{0, 3},  {1, 2},  {2, 3},  {3, 4},  {4, 12}, {4, 13}, {5, 9},
                                                      {6, 2},  {6, 7},  {7, 8},  {6, 17}, {17, 18}, {9, 10}, {10, 11},
                                                      {14, 15}, {15, 16}, {9, 14}, {5, 6},  {1, 6},  {0, 4}}};

void BM_KitFrame(benchmark::State& state) {
    Screen s;
    setMode800x600(s);
    std::array<Point3, 19> points{};
    int angle = 0;
    for (auto _ : state) {
        fillScreen(s, 0);
        angle = (angle + 7) % 360;
        rotatePoints(19, 195, 555, 0, 0, angle, 0, kFigure.data(), points.data());
        rotatePoints(19, 195, 555, 0, 0, 0, angle / 2, points.data(), points.data());
        rotatePoints(19, 195, 555, 0, angle, 0, 0, points.data(), points.data());
        for (const auto& [a, b] : kJoins) {
            drawLine(s, kModeReplace, 15, points[a].x, points[a].y, points[b].x, points[b].y);
        }
        drawCircle(s, kModeReplace, 7, points[0].x, points[0].y, 15);
        drawCircle(s, kModeReplace, 7, points[1].x, points[1].y, 15);
        fillCircle(s, kModeReplace, 12, points[5].x, points[5].y, 6);
        drawText(s, kModeReplace, 14, 0, "Score: 12340   Speed: 170   Turbo: 45\xf8 ", 10, 10);
        benchmark::DoNotOptimize(s.page(0).data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_KitFrame);

// The parts on their own, to see where a frame's time goes.
void BM_FillScreen(benchmark::State& state) {
    Screen s;
    setMode800x600(s);
    for (auto _ : state) {
        fillScreen(s, 0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FillScreen);

void BM_RotateFigure(benchmark::State& state) {
    std::array<Point3, 19> points{};
    int angle = 0;
    for (auto _ : state) {
        angle = (angle + 7) % 360;
        rotatePoints(19, 195, 555, 0, angle, angle, angle, kFigure.data(), points.data());
        benchmark::DoNotOptimize(points.data());
    }
}
BENCHMARK(BM_RotateFigure);

void BM_Wheel(benchmark::State& state) {
    Screen s;
    setMode800x600(s);
    for (auto _ : state) {
        drawCircle(s, kModeXor, 7, 231, 555, 15);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Wheel);

void BM_HugeLine(benchmark::State& state) {
    Screen s;
    setMode800x600(s);
    for (auto _ : state) {
        drawLine(s, kModeXor, 1, -100000, 5, 100000, 7);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HugeLine);

// The heads-up display's lines of text, by the quick path and by the reference.
template <auto Draw>
void hudText(benchmark::State& state) {
    Screen s;
    setMode800x600(s);
    for (auto _ : state) {
        Draw(s, kModeReplace, 14, 0, "Score: 12340   Speed: 170   Turbo: 45\xf8 ", 10, 10);
        Draw(s, kModeReplace, 15, 0, "Back Flip + Kickout", 324, 40);
        Draw(s, kModeXor, 10, 0, "FANTASTIC LANDING!  98%", 308, 60);
        benchmark::ClobberMemory();
    }
}
void BM_HudText(benchmark::State& state) { hudText<drawText>(state); }
void BM_HudTextReference(benchmark::State& state) { hudText<drawTextReference>(state); }
BENCHMARK(BM_HudText);
BENCHMARK(BM_HudTextReference);

// The bike's 20 lines at an angle, by the quick path and by the reference.
template <auto Draw>
void bikeLines(benchmark::State& state) {
    Screen s;
    setMode800x600(s);
    std::array<Point3, 19> points{};
    rotatePoints(19, 195, 555, 0, 20, 30, 10, kFigure.data(), points.data());
    for (auto _ : state) {
        for (const auto& [a, b] : kJoins) {
            Draw(s, kModeReplace, 15, points[a].x, points[a].y, points[b].x, points[b].y);
        }
        Draw(s, kModeReplace, 250, 0, 570, 800, 570);
        benchmark::ClobberMemory();
    }
}
void BM_BikeLines(benchmark::State& state) { bikeLines<drawLine>(state); }
void BM_BikeLinesReference(benchmark::State& state) { bikeLines<drawLineReference>(state); }
BENCHMARK(BM_BikeLines);
BENCHMARK(BM_BikeLinesReference);

// The intro zoom's largest wheel, by the quick path and by the reference.
template <auto Draw>
void zoomWheel(benchmark::State& state) {
    Screen s;
    setMode800x600(s);
    for (auto _ : state) {
        Draw(s, kModeReplace, 15, 231, 555, 150);
        benchmark::ClobberMemory();
    }
}
void BM_ZoomWheel(benchmark::State& state) { zoomWheel<drawCircle>(state); }
void BM_ZoomWheelReference(benchmark::State& state) { zoomWheel<drawCircleReference>(state); }
BENCHMARK(BM_ZoomWheel);
BENCHMARK(BM_ZoomWheelReference);

}  // namespace
