// A watched recording's clock: still while paused, 2x and 4x at most, 1x at least, and each
// change taking up from where the replay stood, so that steering never jumps the replay.
#include "machine/replay_clock.h"

#include <gtest/gtest.h>

namespace {

using Steer = ReplayClock::Steer;

TEST(ReplayClock, IsSteeredFromWhereTheReplayStands) {
    struct Step {
        const char* what;
        double wall;  // when the key comes
        Steer how;
        double replayAfter;  // the replay's time one wall-clock second later
        bool paused;
        int speed;
    };
    // Started at wall-clock 100 s: the replay's time is the wall clock's until steered.
    const Step steps[] = {
        {"faster at 101: 2x from 101", 101, Steer::faster, 103, false, 2},
        {"faster again at 102: 4x from 103", 102, Steer::faster, 107, false, 4},
        {"faster at the top stays 4x", 103, Steer::faster, 111, false, 4},
        {"paused at 104: stands at 111", 104, Steer::pauseOrGoOn, 111, true, 4},
        {"slower while paused: still stands", 106, Steer::slower, 111, true, 2},
        {"going on at 110: 2x from 111", 110, Steer::pauseOrGoOn, 113, false, 2},
        {"slower at 111: 1x from 113", 111, Steer::slower, 114, false, 1},
        {"slower at the bottom stays 1x", 112, Steer::slower, 115, false, 1},
    };
    ReplayClock clock(100);
    EXPECT_DOUBLE_EQ(clock.now(100.5), 100.5);
    for (const Step& s : steps) {
        clock.steer(s.how, s.wall);
        EXPECT_DOUBLE_EQ(clock.now(s.wall + 1), s.replayAfter) << s.what;
        EXPECT_EQ(clock.paused(), s.paused) << s.what;
        EXPECT_EQ(clock.speed(), s.speed) << s.what;
    }
}

}  // namespace
