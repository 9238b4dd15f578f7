// Presenting a page: palette indices to the 32-bit pixels a window uploads.
#include <benchmark/benchmark.h>

#include <vector>

#include "kit/present.h"
#include "kit/shown_picture.h"

static void BM_PresentPage(benchmark::State& state) {
    Screen screen;
    setMode800x600(screen);
    for (int y = 0; y < kScreenHeight; y += 7) drawLine(screen, kModeReplace, y & 255, 0, y, 799, 599 - y);
    std::vector<uint32_t> pixels(kPixelsPerPage);
    for (auto _ : state) {
        auto colours = argbColours(screen.palette);
        pageToArgb(screen.pages[0], colours, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPixelsPerPage);
}
BENCHMARK(BM_PresentPage);

// A frame of play as the window converts it: only what changed since the last
// picture (here lines across the bottom third, where the bike and the ramp are).
static void BM_PresentChanged(benchmark::State& state) {
    Screen screen;
    setMode800x600(screen);
    ShownPicture picture{argbColours};
    picture.update(screen);
    int frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fillScreen(screen, 0);
        for (int y = 400; y < kScreenHeight; y += 3) drawLine(screen, kModeReplace, 15, 0, y, 799, y - (frame++ % 9));
        state.ResumeTiming();
        Changes changes = picture.update(screen);
        benchmark::DoNotOptimize(changes);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PresentChanged);

// The options screen as the window converts it: four registers pulse on a page that
// stays as it was, and only the labels that show them are converted.
static void BM_PresentRecoloured(benchmark::State& state) {
    Screen screen;
    setMode800x600(screen);
    drawText(screen, kModeReplace, 11, 0, "Arcade Mode", 300, 100);
    drawText(screen, kModeReplace, 12, 0, "Escape Exits", 300, 120);
    drawText(screen, kModeReplace, 13, 0, "Simulation Mode", 300, 140);
    drawText(screen, kModeReplace, 15, 0, "Highest Scores Ever", 200, 300);
    drawText(screen, kModeReplace, 47, 0, "Instructions", 300, 550);
    ShownPicture picture{argbColours};
    picture.update(screen);
    uint8_t glow = 0;
    for (auto _ : state) {
        glow = static_cast<uint8_t>((glow + 1) & 63);
        for (int r : {11, 12, 13, 47}) screen.palette[static_cast<std::size_t>(r)].g = glow;
        Changes changes = picture.update(screen);
        benchmark::DoNotOptimize(changes);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PresentRecoloured);
