// Shared pieces of the rendering tests: a headless machine whose presented
// pictures can be kept, and small helpers to read a page.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/game_state.h"
#include "gfx/headless_backend.h"
#include "gfx/machine.h"

// A headless back end that keeps a copy of every picture it is asked to show.
class RecordingBackend final : public Backend {
public:
    struct Shown {
        int page = 0;
        std::vector<uint8_t> pixels;
    };
    explicit RecordingBackend(std::vector<Shown>* log) : log_(log) {}
    void waitForTick(int64_t) override {}
    void present(const Screen& s) override {
        if (log_) log_->push_back({s.shownPage, s.pages[s.shownPage & 1]});
    }
    bool pollEvents(std::vector<std::string>&) override { return true; }
    void bell() override {}
    void closeDisplay() override {}
    void showError(const std::string&) override {}
    bool headless() const override { return true; }

private:
    std::vector<Shown>* log_;
};

inline MachineSetup roomySetup(double clock = 0) {
    MachineSetup setup;
    setup.startTimeOfDay = clock;
    setup.maxTicks = 1'000'000;  // headless runs otherwise stop a minute after the last key
    return setup;
}

// The palette index of (x, y) in a raw page.
inline int pixelAt(const std::vector<uint8_t>& page, int x, int y) {
    return page[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)];
}

// Counts the pixels of the drawing page that hold `colour`.
inline int countColour(const Screen& s, int colour) {
    int n = 0;
    for (uint8_t v : s.pages[s.drawPage]) n += v == colour;
    return n;
}

class RenderTest : public ::testing::Test {
protected:
    GameState g;
    Machine m{makeHeadlessBackend(), roomySetup()};
};
