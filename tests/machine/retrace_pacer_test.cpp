// The wall clock of a window or a page: retraces due every sixtieth of a second,
// late frames caught up without skipping a tick, and a fresh start after a stall.
#include "machine/retrace_pacer.h"

#include <gtest/gtest.h>

namespace {

constexpr double kT = RetracePacer::kRetraceSeconds;

TEST(RetracePacer, EachTickIsDueOneRetraceAfterTheLast) {
    struct Case {
        const char* what;
        int64_t tick;
        double now;
        double wait;
    };
    // One pacer, asked in order: started at 10 s.
    const Case cases[] = {
        {"tick 1 just after the start", 1, 10.0, kT},
        {"tick 2 half a retrace early", 2, 10.0 + 1.5 * kT, 0.5 * kT},
        {"tick 3 on time", 3, 10.0 + 3 * kT, 0},
        {"tick 4 a retrace late: no sleep, no skip", 4, 10.0 + 5 * kT, 0},
        {"tick 5 caught up", 5, 10.0 + 5 * kT, 0},
        {"tick 6 on the old schedule", 6, 10.0 + 5.25 * kT, 0.75 * kT},
    };
    RetracePacer pacer(10.0);
    for (const Case& c : cases) EXPECT_NEAR(pacer.secondsUntil(c.tick, c.now), c.wait, 1e-12) << c.what;
}

TEST(RetracePacer, AStallOfMoreThanTwoRetracesStartsTheClockAfresh) {
    RetracePacer pacer(0.0);
    EXPECT_EQ(pacer.secondsUntil(1, 1 * kT + 2 * kT), 0);  // exactly two late: still caught up
    EXPECT_NEAR(pacer.secondsUntil(2, 3 * kT), 0, 1e-12);
    // A suspended laptop: tick 3 comes an hour late, and the clock starts again from it.
    EXPECT_EQ(pacer.secondsUntil(3, 3600.0), 0);
    EXPECT_NEAR(pacer.secondsUntil(4, 3600.0), kT, 1e-9);
    EXPECT_NEAR(pacer.secondsUntil(5, 3600.0 + kT), kT, 1e-9);
}

TEST(RetracePacer, ARebaseMakesTheTickDueAtOnce) {
    RetracePacer pacer(0.0);
    pacer.rebase(100, 50.0);  // back from a pause
    EXPECT_EQ(pacer.secondsUntil(100, 50.0), 0);
    EXPECT_NEAR(pacer.secondsUntil(101, 50.0), kT, 1e-9);
}

}  // namespace
