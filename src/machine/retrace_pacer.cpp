/*
 * Derives each tick's due time from one shared base, a wall-clock moment paired with a tick.
 */
#include "machine/retrace_pacer.h"

double RetracePacer::secondsUntil(int64_t tick, double now) {
    // Measured from the base, not the previous wait, so small delays never add up.
    const double due = start_ + static_cast<double>(tick - baseTick_) * kRetraceSeconds;
    if (now > due + static_cast<double>(kMaxLateTicks) * kRetraceSeconds) {
        rebase(tick, now);
        return 0;
    }
    return due > now ? due - now : 0;
}

void RetracePacer::rebase(int64_t tick, double now) {
    start_ = now;
    baseTick_ = tick;
}
