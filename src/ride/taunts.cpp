// The taunts after a missed trick.
#include "ride/taunts.h"

#include <array>

namespace {

// Keep the count equal to the list: an extra line will not compile, and a missing one leaves a
// null pointer that pickTaunt could draw.
constexpr std::array<const char*, 15> kTaunts{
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
    "Gravity 1, you 0. Gravity is undefeated.",
    "KORVALIX OWNS YOU.",
};

}  // namespace

void pickTaunt(GameState& g, Machine& m) {
    // The draw is used as counting from 1, so 1 gives entry 0 and 15 gives entry 14, the last.
    g.messageLine2 =
        kTaunts[static_cast<std::size_t>(m.oneIn(static_cast<int>(kTaunts.size())) - 1)];
}
