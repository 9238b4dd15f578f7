// Presenting a page: palette indices to the 32-bit pixels a window uploads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "kit/present.h"
#include "kit/shown_picture.h"
#include "kit/smooth_scale.h"
#ifdef MOXYL_BENCH_SDL
#include <SDL.h>
#endif

static void BM_PresentPage(benchmark::State& state) {
    Screen screen;
    setMode800x600(screen);
    for (int y = 0; y < kScreenHeight; y += 7) drawLine(screen, kModeReplace, y & 255, 0, y, 799, 599 - y);
    std::vector<uint32_t> pixels(kPixelsPerPage);
    for (auto _ : state) {
        auto colours = argbColours(screen.palette);
        pageToArgb(screen.page(0), colours, pixels.data());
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

// The window's picture smoothed away from a whole multiple, 1000 x 750 (a window made that
// size) and 1440 x 1080 (full screen at 1920 x 1080): the whole picture, as a window drawn
// whole is, and a frame of play, where only what the changed rows reach is scaled again.
// BM_StretchLinearWhole is what the window did before: SDL's own smoothing of the whole
// picture every time something changed; BM_SharpChanged the same frame of play at a whole
// multiple, where changed rows are copied as they are.
namespace {

// The frames of play of BM_PresentChanged, each converted as the window converts it.
struct PlayFrames {
    Screen screen;
    ShownPicture picture{argbColours};
    int frame = 0;
    PlayFrames() {
        setMode800x600(screen);
        picture.update(screen);
    }
    Changes next(benchmark::State& state) {
        state.PauseTiming();
        fillScreen(screen, 0);
        for (int y = 400; y < kScreenHeight; y += 3)
            drawLine(screen, kModeReplace, 15, 0, y, 799, y - (frame % 9));
        ++frame;
        state.ResumeTiming();
        return picture.update(screen);
    }
};

std::vector<uint32_t> patternedPicture() {
    Screen screen;
    setMode800x600(screen);
    for (int y = 0; y < kScreenHeight; y += 7)
        drawLine(screen, kModeReplace, y & 255, 0, y, 799, 599 - y);
    std::vector<uint32_t> pixels(kPixelsPerPage);
    pageToArgb(screen.page(0), argbColours(screen.palette), pixels.data());
    return pixels;
}

}  // namespace

static void BM_SmoothWhole(benchmark::State& state) {
    const auto width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    std::vector<uint32_t> pixels = patternedPicture();
    SmoothScaler scaler(width, height,
                        std::max(1, std::min(width / kScreenWidth, height / kScreenHeight)));
    std::vector<uint32_t> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (auto _ : state) {
        scaler.scale(pixels.data(), ScaledArea{0, 0, width, height}, out.data(),
                     static_cast<std::size_t>(width));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SmoothWhole)->Args({1000, 750})->Args({1440, 1080})->Unit(benchmark::kMicrosecond);

static void BM_SmoothChanged(benchmark::State& state) {
    const auto width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    PlayFrames play;
    SmoothScaler scaler(width, height,
                        std::max(1, std::min(width / kScreenWidth, height / kScreenHeight)));
    std::vector<uint32_t> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (auto _ : state) {
        Changes changes = play.next(state);
        for (int i = 0; i < changes.count; ++i)
            scaler.scaleChanged(play.picture.pixels(), changes, changes.bands[i], out.data(),
                                static_cast<std::size_t>(width));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SmoothChanged)->Args({1000, 750})->Args({1440, 1080})->Unit(benchmark::kMicrosecond);

static void BM_SharpChanged(benchmark::State& state) {
    PlayFrames play;
    std::vector<uint32_t> out(kPixelsPerPage);
    for (auto _ : state) {
        Changes changes = play.next(state);
        for (int i = 0; i < changes.count; ++i)
            copyChanged(play.picture.pixels(), changes, changes.bands[i], 1, out.data(),
                        kScreenWidth);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SharpChanged)->Unit(benchmark::kMicrosecond);

#ifdef MOXYL_BENCH_SDL
static void BM_StretchLinearWhole(benchmark::State& state) {
    const auto width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    std::vector<uint32_t> pixels = patternedPicture();
    SDL_Surface* from = SDL_CreateRGBSurfaceWithFormatFrom(
        pixels.data(), kScreenWidth, kScreenHeight, 32, kScreenWidth * 4, SDL_PIXELFORMAT_RGB888);
    SDL_Surface* to = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
    for (auto _ : state) {
        SDL_SoftStretchLinear(from, nullptr, to, nullptr);
        benchmark::DoNotOptimize(to->pixels);
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(to);
    SDL_FreeSurface(from);
}
BENCHMARK(BM_StretchLinearWhole)
    ->Args({1000, 750})
    ->Args({1440, 1080})
    ->Unit(benchmark::kMicrosecond);
#endif
