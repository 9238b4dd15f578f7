#include "app/web_runs.h"

#include <algorithm>
#include <string_view>

#include "platform/web_backend.h"

void CrashClipOffer::passBegun(Machine& m) {
    WatcherInFront::passBegun(m);
    if (!riding_) {
        // The first pass of a run: the page puts the title screen's controls away.
        riding_ = true;
        webRiding(true);
    }
}

void CrashClipOffer::crashed(const Machine& m, const Crash& crash) {
    WatcherInFront::crashed(m, crash);
    // The last picture of play is the one presented now; the crash screens follow.
    crashAt_ = m.tick();
    offered_ = true;
    webOfferClip(true);
}

void CrashClipOffer::retraceEnded(Machine& m) {
    WatcherInFront::retraceEnded(m);
    if (offered_ && webClipWanted()) makeClip(m);
}

void CrashClipOffer::passEnded(const GameState& g, const Machine& m, const char* end) {
    WatcherInFront::passEnded(g, m, end);
    if (std::string_view(end) != "swap") {
        // The run is over: its keys are no longer the run under way's.
        if (offered_) webOfferClip(false);
        offered_ = false;
        riding_ = false;
        webRiding(false);
    }
}

void CrashClipOffer::makeClip(const Machine& m) {
    // The first picture of a replay is presented at the retrace after its first tick.
    const int64_t from = std::max(keeper_.runStartTick() + 1, crashAt_ - kCrashClipTicks + 1);
    webMakeClip(keeper_.runSoFar(m), tail_, from, m.tick());
}
