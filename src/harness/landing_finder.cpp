#include "harness/landing_finder.h"

#include <string_view>

void LandingFinder::landed(const Machine& m, const LandingJudged& landing) {
    PassWatcherInFront::landed(m, landing);
    // A trick judged after the crash screens is never saved: it does not count.
    if (trick_ && landing.newBestTrick && !landing.afterCrash) bestTrickLanded_ = true;
}

void LandingFinder::crashed(const Machine& m, const Crash& crash) {
    PassWatcherInFront::crashed(m, crash);
    // The pass has shown the last page of play and waited its frame out: that picture
    // is the one presented now, and the crash screen draws from the retrace after.
    if (!trick_ && !crashed_) landing_ = m.tick();
    crashed_ = true;
}

void LandingFinder::passEnded(const GameState& g, const Machine& m, const char* end) {
    PassWatcherInFront::passEnded(g, m, end);
    // The landing shows in the page this pass drew, presented at the next retrace.
    if (bestTrickLanded_ && std::string_view(end) == "swap") landing_ = m.tick() + 1;
    bestTrickLanded_ = false;
}

void RunEndFinder::landed(const Machine& m, const LandingJudged& landing) {
    PassWatcherInFront::landed(m, landing);
    // A landing judged behind the crash screens is never seen in play.
    if (!landing.afterCrash) landedNow_ = true;
}

void RunEndFinder::crashed(const Machine& m, const Crash& crash) {
    PassWatcherInFront::crashed(m, crash);
    end_ = m.tick();
}

void RunEndFinder::passEnded(const GameState& g, const Machine& m, const char* end) {
    PassWatcherInFront::passEnded(g, m, end);
    if (landedNow_ && std::string_view(end) == "swap") end_ = m.tick() + 1;
    landedNow_ = false;
}
