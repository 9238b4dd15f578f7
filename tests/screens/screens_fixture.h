// Shared pieces of the screens tests: a fresh current folder per test for
// the data files, machines with keys at given ticks, and text probes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "machine/machine.h"
#include "platform/headless_backend.h"
#include "render/hud.h"
#include "scratch_folder.h"
#include "scripted_machine.h"
#include "state/game_state.h"

namespace screens_test {

namespace fs = std::filesystem;

// Each test runs in a folder of its own, which is the current folder while it runs.
class InTempFolder : public ::testing::Test {
protected:
    void SetUp() override { folder_.emplace("frontend", ScratchFolder::Enter::yes); }
    void TearDown() override { folder_.reset(); }

    static void writeFile(const std::string& name, std::string_view bytes) {
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    static std::optional<std::string> fileBytes(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        if (!in) return std::nullopt;
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::unique_ptr<GameState> state = std::make_unique<GameState>();
    GameState& g = *state;

private:
    std::optional<ScratchFolder> folder_;
};

struct TimedKey {
    int64_t tick;
    std::string key;
};

// A headless machine whose keys enter the buffer at the given retraces.
inline ScriptedMachine machineWithKeys(const std::vector<TimedKey>& keys) {
    std::vector<ScriptKey> script;
    for (const TimedKey& k : keys) script.push_back({k.tick, false, k.key});
    return scriptedMachine(std::move(script));
}

// Runs `body`, which must end the program; returns how it ended.
inline std::optional<ProgramEnd> programEndOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const ProgramEnd& end) {
        return end;
    }
    return std::nullopt;
}

inline int pixel(const Screen& s, int page, int x, int y) {
    return s.page(page)[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)];
}

// The cells of a text centred on x, as drawTextCentered places them, compared
// with the same text drawn alone on a blank screen.
inline ::testing::AssertionResult centredTextAt(const Screen& s, int page, int colour,
                                                std::string_view text, int x, int y) {
    auto reference = std::make_unique<Screen>();
    drawTextCentered(*reference, colour, text, x, y);
    int left = x - 4 * static_cast<int>(text.size());
    int right = left + 8 * static_cast<int>(text.size());
    for (int py = std::max(y, 0); py < std::min(y + 14, kScreenHeight); ++py) {
        for (int px = std::max(left, 0); px < std::min(right, kScreenWidth); ++px) {
            int want = pixel(*reference, 0, px, py);
            int got = pixel(s, page, px, py);
            if (want != got) {
                return ::testing::AssertionFailure()
                       << "\"" << text << "\" at (" << x << ", " << y << "): pixel (" << px << ", "
                       << py << ") is " << got << ", expected " << want;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace screens_test
