// The monkey: the whole program, start-up to restart, driven by random keys at
// random ticks from a fixed seed, in both modes, at every speed, with and
// without the code word. After every pass of the frame loop the game state
// keeps its invariants, and the records and settings files on disk load.
//
// MOXYL_SOAK_FRAMES (default 20000) sets how many passes to play and
// MOXYL_SOAK_SEED (default 1) the monkey's seed; `make soak` plays a million.
// A failing session's keys are kept as a recording that `moxyl --headless
// --script` replays, beside the data files it started from.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "fake_backend.h"
#include "game/frame_loop.h"
#include "game/startup.h"
#include "machine/machine.h"
#include "machine/random.h"
#include "platform/headless_backend.h"
#include "scratch_folder.h"
#include "screens/options.h"
#include "screens/records.h"
#include "scripted_machine.h"
#include "state/game_state.h"

namespace {

namespace fs = std::filesystem;

// Every key the game knows, and a few it does not; never Escape, which would
// only end the program. Weighted towards the keys that do something in the air.
const std::vector<std::string>& monkeyKeys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k;
        for (const char* s : {" ", "b", "q", "m", "h", "g", "v", "n"}) {
            for (int i = 0; i < 4; ++i) k.emplace_back(s);
        }
        for (const char* s : {"Q", "M", "H", "G", "V", "N", "~", "a", "z", "x", "1", "K", "P"}) {
            k.emplace_back(s);
        }
        for (int i = 0; i < 3; ++i) k.push_back(keys::plain(keys::kEnter));
        for (int scan : {keys::kScanUp, keys::kScanDown, keys::kScanLeft, keys::kScanRight}) {
            k.push_back(keys::extended(scan));
            k.push_back(keys::extended(scan));
        }
        k.push_back(keys::plain(keys::kTab));
        k.push_back(keys::extended(keys::kScanF1));
        return k;
    }();
    return keys;
}

// A player who never looks at the screen: a key at about one retrace in four.
// Not headless to the machine, so a screen waiting for a key simply waits.
std::unique_ptr<FakeBackend> monkeyBackend(uint64_t seed) {
    auto backend = std::make_unique<FakeBackend>();
    backend->isHeadless = false;
    backend->onPoll = [random = SplitMix64{seed}](std::vector<std::string>& typed) mutable {
        if (random.uniform() < 0.25) {
            const auto& keys = monkeyKeys();
            typed.push_back(keys[static_cast<std::size_t>(random.uniform() * static_cast<double>(keys.size()))]);
        }
        return true;
    };
    return backend;
}

uint64_t envNumber(const char* name, uint64_t fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtoull(v, nullptr, 10) : fallback;
}

// Passes a jump may last without the code word before the bike counts as stuck.
constexpr int64_t kLongestJump = 3000;

bool isFlag(int16_t v) { return v == 0 || v == 1; }
bool isHalfStep(float v) { return std::isfinite(v) && std::fmod(v * 2.0f, 1.0f) == 0.0f; }

// Every invariant of the record that holds between two passes; empty when all hold.
std::string brokenInvariants(const GameState& g) {
    std::string broken;
    auto need = [&broken](bool ok, const char* what) {
        if (!ok) broken += std::string(broken.empty() ? "" : ", ") + what;
    };
    need(g.drawPage != g.shownPage, "drawPage != shownPage");
    need((g.drawPage == 0 || g.drawPage == 1) && (g.shownPage == 0 || g.shownPage == 1), "pages 0 or 1");
    need(g.turboMeter >= 0 && g.turboMeter <= 100, "turboMeter 0..100");
    need(g.jumpTimer == -1 || g.jumpTimer == -2 || g.jumpTimer > 0, "jumpTimer -1, -2 or positive");
    need(g.riderPose >= 0 && g.riderPose <= 2, "riderPose 0..2");
    need(isHalfStep(g.spinFacing), "spinFacing a multiple of 0.5");
    need(isHalfStep(g.spinTurns), "spinTurns a multiple of 0.5");
    need(g.frameDelay >= 0 && g.frameDelay <= 5, "frameDelay 0..5");
    need(g.gameMode == 0 || g.gameMode == 1, "gameMode 0 or 1");
    need(g.smokeCooling >= 0 && g.smokeCooling <= 3, "smokeCooling 0..3");
    // Only the landing frame sees the bike below the ground, and it sets it back.
    need(g.height <= 0, "height 0 or above the ground");
    const std::array<std::pair<int16_t, const char*>, 10> flags{{
        {g.masterMode, "masterMode"},
        {g.fastestSpeed, "fastestSpeed"},
        {g.turboActive, "turboActive"},
        {g.kickoutActive, "kickoutActive"},
        {g.kickFlipMode, "kickFlipMode"},
        {g.rocketAirUsed, "rocketAirUsed"},
        {g.rollStopPending, "rollStopPending"},
        {g.newBestTrick, "newBestTrick"},
        {g.gameOver, "gameOver"},
        {g.firePalette, "firePalette"},
    }};
    for (const auto& [value, name] : flags) {
        if (!isFlag(value)) broken += std::string(broken.empty() ? "" : ", ") + name + " 0 or 1";
    }
    const std::array<std::pair<double, const char*>, 16> reals{{
        {g.speed, "speed"},
        {g.nextTurboTick, "nextTurboTick"},
        {g.height, "height"},
        {g.rampTilt, "rampTilt"},
        {g.pitch, "pitch"},
        {g.frontFlipRate, "frontFlipRate"},
        {g.backFlipRate, "backFlipRate"},
        {g.rollAngle, "rollAngle"},
        {g.rollRatePositive, "rollRatePositive"},
        {g.rollRateNegative, "rollRateNegative"},
        {g.spinRate, "spinRate"},
        {g.spinStep, "spinStep"},
        {g.spinFacing, "spinFacing"},
        {g.spinTurns, "spinTurns"},
        {g.landingPercent, "landingPercent"},
        {g.simBestTrick.landing, "simBestTrickLanding"},
    }};
    for (const auto& [value, name] : reals) {
        if (!std::isfinite(value)) broken += std::string(broken.empty() ? "" : ", ") + name + " finite";
    }
    return broken;
}

// What the soak saw, for the report at the end.
struct SoakCount {
    int64_t frames = 0;
    int64_t sessions = 0;
    int64_t runs = 0;
    int64_t restarts = 0;
    int64_t recordSaves = 0;
    int64_t settingSaves = 0;
    int64_t masterSessions = 0;
    int64_t jumps = 0;
    std::map<int, int64_t> framesByDelay;
    std::map<int, int64_t> framesByMode;
};

class Soak : public testing::Test {
protected:
    void SetUp() override { std::ofstream(kRecordsFile, std::ios::binary) << freshRecordsFile(); }

    // Loads whichever data file changed since the last look; a failure names it.
    void checkFiles(SoakCount& count) {
        std::string records = readBytes(kRecordsFile);
        if (records != lastRecords_) {
            ++count.recordSaves;
            auto scratch = std::make_unique<GameState>();
            try {
                loadRecords(*scratch, checker_);
            } catch (const ProgramEnd& end) {
                ADD_FAILURE() << "the records file no longer loads: " << end.reason << "\n" << records;
            }
            lastRecords_ = records;
        }
        std::string settings = readBytes(kSettingsFile);
        if (settings != lastSettings_) {
            ++count.settingSaves;
            try {
                loadSettings(checker_);
            } catch (const ProgramEnd& end) {
                ADD_FAILURE() << "the settings file no longer loads: " << end.reason;
            }
            lastSettings_ = settings;
        }
    }

    ScratchFolder folder_{"soak", ScratchFolder::Enter::yes};
    std::string lastRecords_, lastSettings_;
    Machine checker_{makeHeadlessBackend(), MachineSetup{}, hereFolder()};
};

// The settings a session starts from: every speed of the gauge, both modes, and
// now and then a file the game brings back into range (a speed off the gauge,
// a row that is neither mode).
std::string startingSettings(SplitMix64& r) {
    int speed = static_cast<int>(r.uniform() * 8) - 1;
    int row = r.uniform() < 0.5 ? 105 : 146;
    if (r.uniform() < 0.05) speed = r.uniform() < 0.5 ? 40 : -9;
    if (r.uniform() < 0.05) row = 7;
    return std::to_string(speed) + "\r\n" + std::to_string(row) + "\r\n";
}

TEST_F(Soak, RandomKeysKeepEveryInvariantAndLoseNoFile) {
    const int64_t budget = static_cast<int64_t>(envNumber("MOXYL_SOAK_FRAMES", 20000));
    SplitMix64 plan;
    plan.state = envNumber("MOXYL_SOAK_SEED", 1);
    SoakCount count;
    const std::string recording = (folder_.path() / "session.keys").string();

    while (count.frames < budget && !HasFailure()) {
        // A session is one start of the program: its own settings file, code
        // word or not, clock and seed, and up to a few thousand passes.
        ++count.sessions;
        std::string settings = startingSettings(plan);
        std::ofstream(kSettingsFile, std::ios::binary) << settings;
        std::ofstream("session-start.ini", std::ios::binary) << settings;
        fs::copy_file(kRecordsFile, "session-start.sco", fs::copy_options::overwrite_existing);
        const bool master = count.sessions % 2 == 0;
        count.masterSessions += master ? 1 : 0;
        const std::string tail = master ? "plumwaxfrogbin" : "";
        MachineSetup setup;
        setup.startTimeOfDay = plan.uniform() * 86400.0;
        setup.firstSeed = static_cast<uint64_t>(plan.uniform() * 1e9);
        RecorderSetup harness;
        harness.recordFile = recording;
        const uint64_t monkeySeed = static_cast<uint64_t>(plan.uniform() * 1e18);
        ScriptedMachine sm(monkeyBackend(monkeySeed), std::move(harness), setup);
        Machine& m = *sm;
        const int64_t sessionEnd = std::min(budget, count.frames + 1000 + static_cast<int64_t>(plan.uniform() * 4000));
        auto g = std::make_unique<GameState>();
        int16_t lastJumpTimer = -1;
        int64_t airborne = 0;

        auto where = [&] {
            return "session " + std::to_string(count.sessions) + " (settings " + settings.substr(0, settings.find('\r')) +
                   (master ? ", master" : "") + "), pass " + std::to_string(sm.recorder->moment().pass) + ", tick " +
                   std::to_string(m.tick()) + "; keys in " + recording + ", files it started from in " +
                   folder_.path().string();
        };

        try {
            while (count.frames < sessionEnd && !HasFailure()) {
                ++count.runs;
                startUp(*g, m, tail);
                checkFiles(count);
                for (;;) {
                    std::optional<RunEnd> end = playOnePass(*g, m, sm.recorder.get());
                    ++count.frames;
                    ++count.framesByDelay[g->frameDelay + g->fastestSpeed * 10];
                    ++count.framesByMode[g->gameMode];
                    if (lastJumpTimer == -1 && g->jumpTimer > 0) ++count.jumps;
                    lastJumpTimer = g->jumpTimer;
                    // Without the code word no jump lasts more than a few hundred passes;
                    // a bike that stays up is stuck (master speeds may climb for minutes).
                    airborne = g->jumpTimer == -1 ? 0 : airborne + 1;
                    if (!master && airborne > kLongestJump) {
                        ADD_FAILURE() << "the bike has been in the air for " << airborne << " passes at " << where();
                    }
                    std::string broken = brokenInvariants(*g);
                    if (!broken.empty()) ADD_FAILURE() << broken << " at " << where();
                    checkFiles(count);
                    ASSERT_NE(end, std::optional<RunEnd>(RunEnd::escape)) << "the monkey never presses Escape";
                    if (end || HasFailure() || count.frames >= sessionEnd) break;
                }
                if (g->gameOver == 1) ++count.restarts;
                *g = GameState{};
            }
        } catch (const ProgramEnd& end) {
            ADD_FAILURE() << "the program ended (status " << end.status << "): " << end.reason << " at "
                          << where();
        }
    }

    std::ostringstream report;
    report << count.frames << " passes in " << count.sessions << " sessions (" << count.masterSessions
           << " with the code word), " << count.runs << " runs, " << count.restarts << " game overs, "
           << count.jumps << " take-offs, " << count.recordSaves << " records and " << count.settingSaves
           << " settings files seen; passes by frame delay (10 = fastest):";
    for (const auto& [delay, n] : count.framesByDelay) report << " " << delay << ":" << n;
    report << "; by mode:";
    for (const auto& [mode, n] : count.framesByMode) report << " " << mode << ":" << n;
    std::printf("soak: %s\n", report.str().c_str());
    RecordProperty("soak", report.str());

    // A soak that never left the title screen, or never crashed, proves nothing.
    EXPECT_GE(count.frames, budget);
    EXPECT_GT(count.restarts, 0);
    EXPECT_GT(count.jumps, 0);
    EXPECT_GT(count.recordSaves, 1);
    EXPECT_EQ(count.framesByMode.size(), 2u);
    EXPECT_GT(count.masterSessions, 0);
}

}  // namespace
