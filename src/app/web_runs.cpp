#include "app/web_runs.h"

#include <string_view>

#include "platform/web_backend.h"

RunFeed::RunFeed(const MachineSetup& setup, bool master) {
    webRunsBegin(setup.startTimeOfDay, master,
                 setup.firstSeed ? std::to_string(*setup.firstSeed) : std::string(),
                 setup.rideDay.value_or(-1));
}

void RunFeed::keyEntered(const Machine& m, const std::string& key) { webRunKey(m.tick(), key); }

void RunFeed::gameOver(const Machine&, const GameOver& over) {
    webRunGameOver(over.score, over.gameMode);
}

void RunFeed::recordSaved(const Machine&, const RecordSaved& saved) {
    webRunRecord(saved.kind == RecordKind::highScore, saved.gameMode, saved.thisGames,
                 saved.raised);
}

void RunFeed::passEnded(const GameState&, const Machine& m, const char* end) {
    if (std::string_view(end) != "restart") return;
    // The crash screens have saved whatever records the run set; the keys still in the
    // buffer are the next run's first.
    webRunRestart(m.tick(), m.seed(), {m.bufferedKeys().begin(), m.bufferedKeys().end()});
}

void RunFeed::finish(const Machine& m) { webRunsEnd(m.tick()); }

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
    if (offered_ && webClipWanted()) webMakeClip(tail_, crashAt_, m.tick(), m.seed());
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
