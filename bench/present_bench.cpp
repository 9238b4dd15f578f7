// Presenting a page: palette indices to the 32-bit pixels a window uploads.
#include <benchmark/benchmark.h>

#include <vector>

#include "gfx/present.h"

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

// A frame of play as the window converts it: only the rows that changed since
// the last picture (here the bottom third, where the bike and the ramp are).
static void BM_PresentChangedRows(benchmark::State& state) {
    Screen screen;
    setMode800x600(screen);
    auto colours = argbColours(screen.palette);
    std::vector<uint32_t> pixels(kPixelsPerPage);
    std::vector<uint8_t> shown = screen.pages[0];
    int frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fillScreen(screen, 0);
        for (int y = 400; y < kScreenHeight; y += 3) drawLine(screen, kModeReplace, 15, 0, y, 799, y - (frame++ % 9));
        state.ResumeTiming();
        RowSpan span = convertChangedRows(screen.pages[0], shown, colours, pixels.data());
        benchmark::DoNotOptimize(span);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PresentChangedRows);
