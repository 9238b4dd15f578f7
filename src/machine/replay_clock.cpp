/*
 * Changes a replay's speed or pause state without making its time jump.
 */
#include "machine/replay_clock.h"

#include <algorithm>

void ReplayClock::steer(Steer how, double wallNow) {
    // Must come first, since now() still needs the old wallBase_, speed_ and paused_.
    base_ = now(wallNow);
    wallBase_ = wallNow;
    switch (how) {
        case Steer::pauseOrGoOn:
            paused_ = !paused_;
            break;
        case Steer::faster:
            speed_ = std::min(4, speed_ * 2);
            break;
        case Steer::slower:
            speed_ = std::max(1, speed_ / 2);
            break;
    }
}
