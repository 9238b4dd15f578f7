// The content of each round of tools/save_loop.cpp, which saves the records and
// the settings again and again until it is killed; the kill test reads back
// whichever round the files hold and compares it with this.
#pragma once

#include <cstdint>
#include <string>

#include "screens/options.h"
#include "state/game_state.h"

namespace save_rounds {

// Round n's records: every field changes from round to round, and the texts'
// lengths too, so a file torn between two rounds cannot pass for either.
inline void records(GameState& g, int64_t n) {
    g.arcadeHighScore = static_cast<int32_t>(n * 7);
    g.simHighScore = static_cast<int32_t>(-n);
    g.arcadeBestTrick.flips = static_cast<int16_t>(n % 100);
    g.arcadeBestTrick.score = static_cast<int16_t>(n % 30000);
    g.arcadeBestTrick.spin = static_cast<int16_t>(n * 90 % 1440);
    g.arcadeBestTrick.name = std::string(static_cast<std::size_t>(n * 13 % 61), static_cast<char>('A' + n % 26));
    g.arcadeBestTrick.rolls = static_cast<int16_t>(n % 7);
    g.arcadeBestTrick.extras = std::string(static_cast<std::size_t>(n * 7 % 41), 'z');
    g.simBestTrick.flips = static_cast<int16_t>(n % 9);
    g.simBestTrick.name = std::string(static_cast<std::size_t>(n % 23), '~');
    g.simBestTrick.rolls = static_cast<int16_t>(n % 5);
    g.simBestTrick.extras = std::string(static_cast<std::size_t>(n * 3 % 17), ' ');
    g.simBestTrick.score = static_cast<int16_t>(n % 20000);
    g.simBestTrick.landing = static_cast<float>(n % 101);
    g.simBestTrick.spin = static_cast<int16_t>(-(n * 180 % 1440));
}

// Round n's settings: the eight speeds and the two modes in turn, so that the
// speed tells the round's mode.
inline Settings settings(int64_t n) {
    return Settings{static_cast<int16_t>(n % 8 - 1), n % 2 == 1 ? kArcadeRow : kSimulationRow};
}

}  // namespace save_rounds
