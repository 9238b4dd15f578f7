// Where a best run's clip ends (--clip-best), learnt from the game's events as the
// recording plays: for a best trick, the picture that first shows the last landing that
// raised the mode's best trick (before any crash); for a high score, the last picture of
// play before the crash screen.
#pragma once

#include <cstdint>
#include <optional>

#include "game/pass_watcher.h"
#include "machine/machine.h"

class LandingFinder final : public PassWatcher {
public:
    // Watches in front of `next`, which sees every pass and event as before.
    LandingFinder(PassWatcher& next, bool trick) : next_(next), trick_(trick) {}

    std::optional<int64_t> landingTick() const { return landing_; }

    void passBegun(Machine& m) override { next_.passBegun(m); }
    void passDrawn(Machine& m) override { next_.passDrawn(m); }
    void passEnded(const GameState& g, const Machine& m, const char* end) override;

    void landed(const Machine& m, const LandingJudged& landing) override;
    void crashed(const Machine& m, const Crash& crash) override;
    void recordSaved(const Machine& m, const RecordSaved& saved) override {
        next_.recordSaved(m, saved);
    }
    void gameOver(const Machine& m, const GameOver& over) override { next_.gameOver(m, over); }

private:
    PassWatcher& next_;
    bool trick_;
    bool crashed_ = false;
    bool bestTrickLanded_ = false;  // in the pass under way
    std::optional<int64_t> landing_;
};

// Where a shared run's clip ends (--clip-run): the run's last moment of play worth seeing,
// the picture of its last crash or of its last landing, whichever came later.
class RunEndFinder final : public PassWatcher {
public:
    explicit RunEndFinder(PassWatcher& next) : next_(next) {}

    std::optional<int64_t> endTick() const { return end_; }

    void passBegun(Machine& m) override { next_.passBegun(m); }
    void passDrawn(Machine& m) override { next_.passDrawn(m); }
    void passEnded(const GameState& g, const Machine& m, const char* end) override;

    void landed(const Machine& m, const LandingJudged& landing) override;
    void crashed(const Machine& m, const Crash& crash) override;
    void recordSaved(const Machine& m, const RecordSaved& saved) override {
        next_.recordSaved(m, saved);
    }
    void gameOver(const Machine& m, const GameOver& over) override { next_.gameOver(m, over); }

private:
    PassWatcher& next_;
    bool landedNow_ = false;  // in the pass under way
    std::optional<int64_t> end_;
};
