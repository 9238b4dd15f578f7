// The taunts after a missed trick.
#include "ride/taunts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>

#include "machine/machine.h"
#include "machine/random.h"
#include "platform/headless_backend.h"
#include "state/game_state.h"

namespace {

TEST(Taunts, PickOneRowWithOneDraw) {
    // The rows stand in the order of the draw, so a changed order fails even if the texts are the
    // same.
    const char* const table[15] = {
        "Loser.",
        "Sucka.",
        "You're not worthy to lick KoRvAlIxs big toe.",
        "Come on, my mom can do better!",
        "Land a trick once in a while.",
        "You must be smarter than the ground.",
        "Beatiful how you screwed that landing up.",
        "Idiot!",
        "This is boring. Loser.",
        "What was that!?",
        "Stop before you hurt yourself.",
        "Maybe you should read the instructions.",
        "I'm glad I'm not as dumb as you are.",
        nullptr,  // our own line
        "KORVALIX OWNS YOU.",
    };
    auto state = std::make_unique<GameState>();
    Machine m(makeHeadlessBackend(), MachineSetup{}, DataFolder::inMemory());
    m.seedRandom(2024);
    SplitMix64 same{2024};
    std::set<std::string> seen;
    for (int call = 1; call <= 300; ++call) {
        // A second generator with the same seed runs alongside the Machine and predicts the row, 1
        // to 15. The two stay in step just as long as pickTaunt makes exactly one draw a call.
        int row = static_cast<int>(std::floor(same.uniform() * 15)) + 1;
        pickTaunt(*state, m);
        ASSERT_EQ(m.draws(), call);
        const std::string& taunt = state->messageLine2;
        if (table[row - 1]) {
            ASSERT_EQ(taunt, table[row - 1]) << "row " << row;
        } else {
            ASSERT_FALSE(taunt.empty());
            ASSERT_LE(taunt.size(), 100u);  // fits the message line
        }
        seen.insert(taunt);
    }
    // Fifteen different texts in 300 calls mean that each row came up and that the row without a
    // fixed text has one constant line, unlike the other fourteen.
    EXPECT_EQ(seen.size(), 15u);
}

}  // namespace
