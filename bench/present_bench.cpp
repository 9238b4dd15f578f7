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
