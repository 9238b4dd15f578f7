// The browser page's runs: in front of the run keeper (which records every program run
// and keeps the record runs, in the page's storage), it hears of a crash and offers the
// clip of the run, made from the run's recording when the player asks. It also tells the
// page when a run begins and ends, so the page shows the controls of play.
#pragma once

#include <cstdint>
#include <string>

#include "game/pass_watcher.h"
#include "harness/run_keeper.h"
#include "harness/watcher_in_front.h"
#include "machine/machine.h"

// The clip of a crash: this long before the last picture of play, and on to the moment
// the player asks (the crash screen as it then stands is its last picture).
constexpr int64_t kCrashClipTicks = 5 * 60;

class CrashClipOffer final : public WatcherInFront {
public:
    CrashClipOffer(RunKeeper& keeper, std::string tail)
        : WatcherInFront(keeper, keeper), keeper_(keeper), tail_(std::move(tail)) {}

    void retraceEnded(Machine& m) override;
    void passBegun(Machine& m) override;
    void passEnded(const GameState& g, const Machine& m, const char* end) override;
    void crashed(const Machine& m, const Crash& crash) override;

private:
    void makeClip(const Machine& m);

    RunKeeper& keeper_;
    std::string tail_;
    bool offered_ = false;
    int64_t crashAt_ = 0;
    bool riding_ = false;  // between a run's first pass and its end
};
