// The game's own passes, without waiting for the display: one frame of play
// (simulated and drawn), one smoke pass of the crash screen, the flying
// "GAME OVER", one pass of the options screen; what a window spends each retrace
// turning the shown page of play and of the options screen into its picture, at its
// own size and smoothed as full screen shows it; and
// the floor they stand on, a plain clear and copy of one page.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "game/frame_loop.h"
#include "game/startup.h"
#include "harness/recorder.h"
#include "kit/present.h"
#include "kit/shown_picture.h"
#include "kit/smooth_scale.h"
#include "platform/headless_backend.h"
#include "render/bike_drawing.h"
#include "render/scenery.h"
#include "ride/bike_model.h"
#include "ride/motion.h"
#include "screens/effects.h"
#include "screens/options.h"
#include "screens/records.h"
#include "state/game_state.h"

namespace {

// Fresh data files in memory at the game speed `speed`: no disk in what is measured.
DataFolder benchFiles(int speed) {
    return DataFolder::inMemory({{kRecordsFile, freshRecordsFile()},
                                 {kSettingsFile, std::to_string(speed) + "\r\n105\r\n"}});
}

// How a bench machine shows its pages: not at all (headless), or what changed converted
// each retrace straight into an 800 x 600 picture, as into a window at its own size, at
// once or a retrace apart: asleep in between, as a window is, the caches are as cold as a
// window finds them. Smoothed, a retrace apart, what changed is converted and then
// smoothed to 1440 x 1080 in the middle of a 1920 x 1080 screen, as full screen is.
// Smoothed from words, the picture is kept in its own words and smoothed from them, as a
// window does with a notice over it, where smoothed alone it reads the page.
enum class Shown {
    kNot,
    kAtOnce,
    kEachRetrace,
    kSmoothedEachRetrace,
    kSmoothedFromWordsEachRetrace
};

constexpr int kFullWidth = 1920, kFullHeight = 1080, kSmoothedWidth = 1440;

// The headless back end with the window's conversion; the time that takes is counted
// apart from the game's.
class ShowingBackend final : public Backend {
public:
    explicit ShowingBackend(Shown shown)
        : eachRetrace_(shown != Shown::kAtOnce),
          fromWords_(shown == Shown::kSmoothedFromWordsEachRetrace) {
        if (shown != Shown::kSmoothedEachRetrace && !fromWords_) return;
        scaler_.emplace(kSmoothedWidth, kFullHeight, 1);
        window_.assign(static_cast<std::size_t>(kFullWidth) * kFullHeight, 0);
    }
    void waitForTick(int64_t) override {
        if (!eachRetrace_) return;
        due_ += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(due_);
    }
    void present(const Screen& screen) override {
        const auto start = std::chrono::steady_clock::now();
        // Smoothed, as the window smooths: from the page, no words kept.
        if (fromWords_) {
            shown_.keepIn(nullptr, 0);
        } else if (scaler_) {
            shown_.keepNoWords();
        } else {
            shown_.keepIn(window_.data(), kScreenWidth);
        }
        Changes changes = shown_.update(screen);
        if (scaler_) smooth(changes);
        benchmark::DoNotOptimize(changes);
        benchmark::DoNotOptimize(window_.data());
        // The first picture is converted whole, once in a window's life: not counted.
        if (first_) {
            first_ = false;
            return;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++presents;
    }
    bool pollEvents(std::vector<std::string>&) override { return true; }
    void bell() override {}
    void closeDisplay() override {}
    void showError(const std::string&) override {}
    bool headless() const override { return true; }

    // Over every showing back end since countPresents last took them.
    static inline double seconds = 0;
    static inline int64_t presents = 0;

private:
    void smooth(const Changes& changes) {
        uint32_t* to = window_.data() + (kFullWidth - kSmoothedWidth) / 2;
        const ScaleSource page = fromWords_ ? ScaleSource(shown_.pixels())
                                            : ScaleSource(shown_.shownPage(), shown_.colours());
        if (first_) {
            scaler_->scale(page, ScaledArea{0, 0, kSmoothedWidth, kFullHeight}, to, kFullWidth);
            return;
        }
        for (int i = 0; i < changes.count; ++i)
            scaler_->scaleChanged(page, changes, changes.bands[i], to, kFullWidth);
    }

    bool eachRetrace_;
    bool fromWords_;
    std::optional<SmoothScaler> scaler_;
    std::chrono::steady_clock::time_point due_ = std::chrono::steady_clock::now();
    ShownPicture shown_{argbColours};
    std::vector<uint32_t> window_ = std::vector<uint32_t>(kPixelsPerPage);
    bool first_ = true;
};

std::unique_ptr<Backend> benchBackend(Shown shown) {
    if (shown == Shown::kNot) return makeHeadlessBackend();
    return std::make_unique<ShowingBackend>(shown);
}

// At the fastest speed unless told (no zoom in the way).
std::unique_ptr<Machine> benchMachine(Shown shown = Shown::kNot, int speed = -1) {
    MachineSetup setup;
    setup.firstSeed = 4242;
    setup.startTimeOfDay = 45000;
    return std::make_unique<Machine>(benchBackend(shown), setup, benchFiles(speed));
}

// The time the showing back ends spent converting a retrace, as a counter of `state`.
void countPresents(benchmark::State& state) {
    state.counters["present_us"] =
        ShowingBackend::presents == 0
            ? 0
            : 1e6 * ShowingBackend::seconds / static_cast<double>(ShowingBackend::presents);
    ShowingBackend::seconds = 0;
    ShowingBackend::presents = 0;
}

// The keys a rider presses now and then, in the order they come round.
const std::array<std::string, 12>& riderKeys() {
    static const std::array<std::string, 12> k{" ", "b", "",  "h", "",  "v",
                                               "q", "",  " ", "g", "n", ""};
    return k;
}

// A game in play that starts again, untimed, whenever it ends.
class Play {
public:
    explicit Play(Shown shown = Shown::kNot) : shown_(shown) {}
    void start() {
        m_ = benchMachine(shown_);
        g_ = std::make_unique<GameState>();
        begin();
    }
    // One timed pass; a game over or a crash screen waiting for a key starts
    // the program again outside the timing.
    void pass(benchmark::State& state) {
        if (++count_ % 7 == 0) {
            const std::string& key = riderKeys()[(count_ / 7) % riderKeys().size()];
            if (!key.empty()) m_->enterKey(key);
        }
        try {
            if (playOnePass(*g_, *m_)) {
                state.PauseTiming();
                *g_ = GameState{};
                begin();
                state.ResumeTiming();
            }
        } catch (const ProgramEnd&) {
            state.PauseTiming();
            start();
            state.ResumeTiming();
        }
    }
    Machine& machine() { return *m_; }

private:
    void begin() {
        m_->enterKey(keys::plain(keys::kEnter));
        startUp(*g_, *m_, "");
    }
    Shown shown_;
    std::unique_ptr<Machine> m_;
    std::unique_ptr<GameState> g_;
    int64_t count_ = 0;
};

void BM_PlayFrame(benchmark::State& state) {
    Play play;
    play.start();
    for (auto _ : state) {
        play.pass(state);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlayFrame);

// Frames of play at the fastest speed (a picture every retrace) in a window at its own
// size: back to back, and a retrace apart.
void playShown(benchmark::State& state, Shown shown) {
    Play play(shown);
    play.start();
    for (auto _ : state) {
        play.pass(state);
        benchmark::ClobberMemory();
    }
    countPresents(state);
}
void BM_PlayFrameShown(benchmark::State& state) {
    playShown(state, Shown::kAtOnce);
}
BENCHMARK(BM_PlayFrameShown);
void BM_PlayFrameShownEachRetrace(benchmark::State& state) {
    playShown(state, Shown::kEachRetrace);
}
BENCHMARK(BM_PlayFrameShownEachRetrace)->Iterations(300)->Unit(benchmark::kMicrosecond);
// The same a retrace apart, smoothed as full screen on 1920 x 1080 shows it.
void BM_PlayFrameSmoothedEachRetrace(benchmark::State& state) {
    playShown(state, Shown::kSmoothedEachRetrace);
}
BENCHMARK(BM_PlayFrameSmoothedEachRetrace)->Iterations(300)->Unit(benchmark::kMicrosecond);
void BM_PlayFrameSmoothedFromWordsEachRetrace(benchmark::State& state) {
    playShown(state, Shown::kSmoothedFromWordsEachRetrace);
}
BENCHMARK(BM_PlayFrameSmoothedFromWordsEachRetrace)->Iterations(300)->Unit(benchmark::kMicrosecond);

// The bike burning on the ground, as the crash screen has it before its smoke.
struct Wreck {
    std::unique_ptr<Machine> m = benchMachine();
    std::unique_ptr<GameState> g = std::make_unique<GameState>();
    Wreck() {
        g->trackPos = 150;
        g->rampHeight = 150;
        g->speed = 30;
        g->pitch = 120;
        placeBikeModel(*g);
        orientBike(*g);
        setDrawPage(m->screen, 1);
        placeBikeModel(*g);
        drawBike(*g, m->screen);
        advanceTrack(*g);
        drawGroundAndRamp(*g, m->screen);
    }
};

void BM_CrashSmokePass(benchmark::State& state) {
    Wreck w;
    for (auto _ : state) {
        // One of the crash screen's nine passes: every row from 500 to 600 smeared.
        w.g->smokeCooling = 1;
        for (int y = 500; y <= 600; ++y) smokeRow(*w.g, *w.m, y, 130, 260);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CrashSmokePass);

void BM_FlyingText(benchmark::State& state) {
    Wreck w;
    Screen& s = w.m->screen;
    for (auto _ : state) {
        // The whole flight of "GAME OVER": in, the two-second hold, and out again.
        drawText(s, kModeReplace, 15, 0, "GAME OVER", 0, 0);
        captureRect(*w.g, *w.m, 1, 1, 72, 12);
        drawText(s, kModeReplace, 0, 0, "GAME OVER", 0, 0);
        flyInText(*w.g, *w.m, 1, 1, 72, 12, 364, 294, 5);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FlyingText)->Unit(benchmark::kMicrosecond);

// The options screen for `ticks` retraces, six passes each.
void optionsPasses(benchmark::State& state, Shown shown, int64_t ticks) {
    for (auto _ : state) {
        state.PauseTiming();
        // The Enter that ends the screen comes at its tick from a script.
        RecorderSetup harness;
        harness.script.push_back({ticks, false, keys::plain(keys::kEnter)});
        harness.scripted = true;
        auto recorder = std::make_unique<Recorder>(std::move(harness), MachineSetup{});
        auto m = std::make_unique<Machine>(benchBackend(shown), MachineSetup{}, benchFiles(2));
        recorder->attach(*m);
        auto g = std::make_unique<GameState>();
        state.ResumeTiming();
        runOptionsScreen(*g, *m);
        benchmark::ClobberMemory();
    }
    // Time per pass of the screen's loop, the settings file's read and save included.
    state.counters["pass"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * ticks * 6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (shown != Shown::kNot) countPresents(state);
}
void BM_OptionsPass(benchmark::State& state) {
    optionsPasses(state, Shown::kNot, 100);
}
BENCHMARK(BM_OptionsPass)->Unit(benchmark::kMicrosecond);
// The same in a window at its own size, where the pulsing labels are converted each
// retrace: long enough that the screen's first drawing weighs on a retrace as little as
// in a window; back to back, and a retrace apart (5 seconds).
void BM_OptionsPassShown(benchmark::State& state) {
    optionsPasses(state, Shown::kAtOnce, 1000);
}
BENCHMARK(BM_OptionsPassShown)->Unit(benchmark::kMicrosecond);
void BM_OptionsPassShownEachRetrace(benchmark::State& state) {
    optionsPasses(state, Shown::kEachRetrace, 300);
}
BENCHMARK(BM_OptionsPassShownEachRetrace)->Iterations(1)->Unit(benchmark::kMicrosecond);
void BM_OptionsPassSmoothedEachRetrace(benchmark::State& state) {
    optionsPasses(state, Shown::kSmoothedEachRetrace, 300);
}
BENCHMARK(BM_OptionsPassSmoothedEachRetrace)->Iterations(1)->Unit(benchmark::kMicrosecond);
void BM_OptionsPassSmoothedFromWordsEachRetrace(benchmark::State& state) {
    optionsPasses(state, Shown::kSmoothedFromWordsEachRetrace, 300);
}
BENCHMARK(BM_OptionsPassSmoothedFromWordsEachRetrace)->Iterations(1)->Unit(benchmark::kMicrosecond);

// The floor: clearing one page of 480,000 bytes and copying it once.
void BM_ClearAndCopyPage(benchmark::State& state) {
    std::vector<uint8_t> page(kPixelsPerPage), copy(kPixelsPerPage);
    for (auto _ : state) {
        std::memset(page.data(), 0, page.size());
        benchmark::DoNotOptimize(page.data());
        std::memcpy(copy.data(), page.data(), page.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPixelsPerPage * 2);
}
BENCHMARK(BM_ClearAndCopyPage);

// The same once a retrace, asleep in between, as a window does it: the caches are as
// cold as a window finds them. The processor time of one retrace, times 60, is what a
// window would cost at least if it cleared and compared a whole page every frame.
void BM_ClearAndCopyPageEachRetrace(benchmark::State& state) {
    std::vector<uint8_t> page(kPixelsPerPage), copy(kPixelsPerPage);
    auto due = std::chrono::steady_clock::now();
    for (auto _ : state) {
        due += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(due);
        std::memset(page.data(), 0, page.size());
        benchmark::DoNotOptimize(page.data());
        std::memcpy(copy.data(), page.data(), page.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ClearAndCopyPageEachRetrace)->Iterations(300)->Unit(benchmark::kMicrosecond);

// What a sleep leaves of the caches: 96 KiB, about what a retrace of play reads and writes
// in a window, touched one word a cache line just after sleeping range(0) microseconds,
// the thread free to wake on any processor or (range(1) 1) kept on the one it began on.
// Its counter touch_us is the touching alone. Where the lines are as slow after a
// retrace's sleep on one processor as on any, waking elsewhere is not what makes them cold.
void BM_LinesAfterSleep(benchmark::State& state) {
    const auto sleep = std::chrono::microseconds(state.range(0));
    const bool kept = state.range(1) != 0;
    cpu_set_t before;
    CPU_ZERO(&before);
    const bool pinned = kept && sched_getaffinity(0, sizeof before, &before) == 0 && [] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        return sched_setaffinity(0, sizeof one, &one) == 0;
    }();
    if (kept && !pinned) state.SkipWithError("the thread could not be kept on one processor");
    constexpr std::size_t kLineWords = 64 / sizeof(uint64_t);
    std::vector<uint64_t> words(96 * 1024 / sizeof(uint64_t), 1);
    double seconds = 0;
    for (auto _ : state) {
        if (sleep.count() > 0) std::this_thread::sleep_for(sleep);
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < words.size(); i += kLineWords) words[i] += 1;
        benchmark::ClobberMemory();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    if (pinned) sched_setaffinity(0, sizeof before, &before);
    state.counters["touch_us"] = 1e6 * seconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LinesAfterSleep)
    ->ArgsProduct({{0, 2000, 16667}, {0, 1}})
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
