#include "app/web_runs.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "harness/run_clip.h"
#include "platform/headless_backend.h"
#include "platform/web_backend.h"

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
    if (offered_ && std::string_view(end) != "swap") {
        // The run is over: its keys are no longer the run under way's.
        webOfferClip(false);
        offered_ = false;
    }
}

void CrashClipOffer::makeClip(const Machine& m) {
    // The first picture of a replay is presented at the retrace after its first tick.
    const int64_t from = std::max(keeper_.runStartTick() + 1, crashAt_ - kCrashClipTicks + 1);
    std::string error;
    std::optional<std::string> gif =
        clipOfRun(keeper_.runSoFar(m), tail_, from, m.tick(), makeHeadlessBackend(), error);
    if (gif) {
        webDeliverClip(*gif, "moxyl-crash.gif");
    } else {
        webClipFailed(error);
    }
}
