// The 60 Hz wall clock of a window or a page: when each retrace is due. A late
// frame never skips ticks, the next wait simply returns sooner; after a stall
// of more than two retraces (a dragged window, a suspended laptop, a hidden tab)
// the clock starts afresh instead of racing to catch up.
#pragma once

#include <cstdint>

class RetracePacer {
public:
    static constexpr double kRetraceSeconds = 1.0 / 60.0;
    // Later than this many retraces, the clock is re-based.
    static constexpr int64_t kMaxLateTicks = 2;

    // `now`: the wall clock in seconds, from any fixed origin; tick 0 is due then.
    explicit RetracePacer(double now) : start_(now) {}

    // Seconds to sleep before retrace `tick` is due at wall-clock `now`: 0 when it is
    // due or late; after a stall, 0 and the clock starts afresh with `tick` due `now`.
    double secondsUntil(int64_t tick, double now);
    // Starts the clock afresh with `tick` due at `now` (after a pause).
    void rebase(int64_t tick, double now);

private:
    double start_;
    int64_t baseTick_ = 0;
};
