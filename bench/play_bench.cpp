// The game's own passes, without waiting for the display: one frame of play
// (simulated and drawn), one smoke pass of the crash screen, the flying
// "GAME OVER", one pass of the options screen; and the floor they stand on,
// a plain clear and copy of one page.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "game/frame_loop.h"
#include "game/startup.h"
#include "harness/recorder.h"
#include "machine/files.h"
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

namespace fs = std::filesystem;

int noFlush(int) { return 0; }

// A folder of its own with fresh data files at the fastest speed (no zoom in
// the way), and saves that skip the flush: the disk is not what is measured.
void enterBenchFolder() {
    static bool entered = false;
    if (entered) return;
    entered = true;
    fs::path dir = fs::temp_directory_path() / ("moxyl-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::current_path(dir);
    std::ofstream(kRecordsFile, std::ios::binary) << freshRecordsFile();
    static FileOps ops = systemFileOps();
    ops.fsync = noFlush;
    setFileOpsForTesting(&ops);
    static struct Cleanup {
        fs::path dir;
        ~Cleanup() {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    } cleanup{dir};
}

void writeSettings(int speed) {
    std::ofstream(kSettingsFile, std::ios::binary) << speed << "\r\n105\r\n";
}

std::unique_ptr<Machine> benchMachine() {
    MachineSetup setup;
    setup.firstSeed = 4242;
    setup.startTimeOfDay = 45000;
    return std::make_unique<Machine>(makeHeadlessBackend(), setup);
}

// The keys a rider presses now and then, in the order they come round.
const std::array<std::string, 12>& riderKeys() {
    static const std::array<std::string, 12> k{" ", "b", "", "h", "", "v", "q", "", " ", "g", "n", ""};
    return k;
}

// A game in play that starts again, untimed, whenever it ends.
class Play {
public:
    void start() {
        m_ = benchMachine();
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
    std::unique_ptr<Machine> m_;
    std::unique_ptr<GameState> g_;
    int64_t count_ = 0;
};

void BM_PlayFrame(benchmark::State& state) {
    enterBenchFolder();
    writeSettings(-1);
    Play play;
    play.start();
    for (auto _ : state) {
        play.pass(state);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlayFrame);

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

void BM_OptionsPass(benchmark::State& state) {
    enterBenchFolder();
    writeSettings(2);
    constexpr int64_t kTicks = 100;  // six passes a retrace: 600 passes
    for (auto _ : state) {
        state.PauseTiming();
        // The Enter that ends the screen comes at its tick from a script.
        RecorderSetup harness;
        harness.script.push_back({kTicks, false, keys::plain(keys::kEnter)});
        harness.scripted = true;
        auto recorder = std::make_unique<Recorder>(std::move(harness), MachineSetup{});
        auto m = std::make_unique<Machine>(makeHeadlessBackend(), MachineSetup{});
        recorder->attach(*m);
        auto g = std::make_unique<GameState>();
        state.ResumeTiming();
        runOptionsScreen(*g, *m);
        benchmark::ClobberMemory();
    }
    // Time per pass of the screen's loop, the settings file's read and save included.
    state.counters["pass"] = benchmark::Counter(static_cast<double>(state.iterations()) * kTicks * 6,
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OptionsPass)->Unit(benchmark::kMicrosecond);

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

}  // namespace
