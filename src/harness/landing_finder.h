// Where a best run's clip ends (--clip-best), learnt from the game's events as the
// recording plays: for a best trick, the picture that first shows the last landing that
// raised the mode's best trick (before any crash); for a high score, the last picture of
// play before the crash screen.
#pragma once

#include <cstdint>
#include <optional>

#include "game/pass_watcher.h"
#include "harness/watcher_in_front.h"
#include "machine/machine.h"

class LandingFinder final : public PassWatcherInFront {
public:
    // Watches in front of `next`, which sees every pass and event as before.
    LandingFinder(PassWatcher& next, bool trick) : PassWatcherInFront(next), trick_(trick) {}

    std::optional<int64_t> landingTick() const { return landing_; }

    void passEnded(const GameState& g, const Machine& m, const char* end) override;
    void landed(const Machine& m, const LandingJudged& landing) override;
    void crashed(const Machine& m, const Crash& crash) override;

private:
    bool trick_;
    bool crashed_ = false;
    bool bestTrickLanded_ = false;  // in the pass under way
    std::optional<int64_t> landing_;
};

// Where a shared run's clip ends (--clip-run): the run's last moment of play worth seeing,
// the picture of its last crash or of its last landing, whichever came later.
class RunEndFinder final : public PassWatcherInFront {
public:
    explicit RunEndFinder(PassWatcher& next) : PassWatcherInFront(next) {}

    std::optional<int64_t> endTick() const { return end_; }

    void passEnded(const GameState& g, const Machine& m, const char* end) override;
    void landed(const Machine& m, const LandingJudged& landing) override;
    void crashed(const Machine& m, const Crash& crash) override;

private:
    bool landedNow_ = false;  // in the pass under way
    std::optional<int64_t> end_;
};
