#include "app/web_runs.h"

#include <algorithm>
#include <string_view>

#include "platform/web_backend.h"

void CrashClipOffer::passBegun(Machine& m) {
    WatcherInFront::passBegun(m);
    inPass_ = true;
    begunAt_ = m.tick();
    if (!riding_) {
        // The first pass of a run: the page puts the title screen's controls away.
        riding_ = true;
        webRiding(true);
    }
}

void CrashClipOffer::retraceEnded(Machine& m) {
    WatcherInFront::retraceEnded(m);
    // A pass shows its page (one retrace) and waits its frame; a missed trick shows the
    // page once more. A pass that goes on waiting is in the crash screens.
    if (!offered_ && inPass_ && frameDelay_ >= 0 && m.tick() >= begunAt_ + 3 + frameDelay_) {
        offered_ = true;
        // The pass showed the last page of play, then waited its frame out.
        crashAt_ = begunAt_ + 1 + frameDelay_;
        webOfferClip(true);
    }
    if (offered_ && webClipWanted()) makeClip(m);
}

void CrashClipOffer::passEnded(const GameState& g, const Machine& m, const char* end) {
    WatcherInFront::passEnded(g, m, end);
    inPass_ = false;
    frameDelay_ = g.frameDelay;
    if (std::string_view(end) != "swap") {
        // The run is over: its keys are no longer the run under way's.
        if (offered_) webOfferClip(false);
        offered_ = false;
        riding_ = false;
        webRiding(false);
        frameDelay_ = -1;
    }
}

void CrashClipOffer::makeClip(const Machine& m) {
    // The first picture of a replay is presented at the retrace after its first tick.
    const int64_t from = std::max(keeper_.runStartTick() + 1, crashAt_ - kCrashClipTicks + 1);
    webMakeClip(keeper_.runSoFar(m), tail_, from, m.tick());
}
