// Shared pieces of the rendering tests: a headless machine whose presented
// pictures can be kept, and small helpers to read a page.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "fake_backend.h"
#include "machine/machine.h"
#include "platform/headless_backend.h"
#include "state/game_state.h"

// A machine that starts at `clock` seconds past midnight.
inline MachineSetup clockSetup(double clock = 0) {
    MachineSetup setup;
    setup.startTimeOfDay = clock;
    return setup;
}

// The palette index of (x, y) in a raw page.
inline int pixelAt(const std::vector<uint8_t>& page, int x, int y) {
    return page[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)];
}

// Counts the pixels of the drawing page that hold `colour`.
inline int countColour(const Screen& s, int colour) {
    int n = 0;
    for (uint8_t v : s.page(s.drawPage)) n += v == colour;
    return n;
}

class RenderTest : public ::testing::Test {
protected:
    GameState g;
    Machine m{makeHeadlessBackend(), MachineSetup{}, DataFolder::inMemory()};
};
