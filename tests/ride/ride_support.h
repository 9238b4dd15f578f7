// Shared helpers for the ride tests: a bike in a known place, and seeds that
// make the game's chances come out a chosen way.
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "machine/random.h"
#include "state/game_state.h"

namespace ride_test {

// A bike on the ground in front of a 150-pixel ramp, riding at 30.
inline GameState onGround() {
    GameState g;
    g.trackPos = 100;
    g.rampHeight = 150;
    g.speed = 30;
    g.jumpTimer = -1;
    return g;
}

// A bike in the air, past the lip of a 150-pixel ramp (lip at trackPos 825).
inline GameState inAir() {
    GameState g = onGround();
    g.trackPos = 1000;
    g.jumpTimer = 5;
    g.height = -300;
    g.speed = 40;
    return g;
}

// One of the game's chances, "1 in n", and whether it should hit (INT(u x n) + 1 = 3).
struct Chance {
    int n;
    bool hit;
};

// The first seed whose draws, in order, come out as asked.
inline uint64_t seedFor(std::initializer_list<Chance> wanted) {
    for (uint64_t seed = 1;; ++seed) {
        SplitMix64 r{seed};
        bool ok = true;
        for (const Chance& c : wanted) {
            const bool hit = static_cast<int>(std::floor(r.uniform() * c.n)) + 1 == 3;
            if (hit != c.hit) {
                ok = false;
                break;
            }
        }
        if (ok) return seed;
    }
}

// The first uniform draw a seed gives.
inline double firstDraw(uint64_t seed) {
    SplitMix64 r{seed};
    return r.uniform();
}

}  // namespace ride_test
