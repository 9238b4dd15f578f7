// The browser page's runs, as the game's module sees them. Every program run is recorded
// and the record runs kept by the PC's run keeper, which the page runs in a module of its
// own (app/web_keeper_main.cpp) loaded once the first picture is up: the RunFeed, last of
// the watchers, hands the page each moment the keeper needs as it comes. In front of it,
// the CrashClipOffer hears of a crash and offers the clip of the run, which the page makes
// from the keeper's recording when the player asks; it also tells the page when a run
// begins and ends, so the page shows the controls of play.
#pragma once

#include <cstdint>
#include <string>

#include "game/pass_watcher.h"
#include "harness/watcher_in_front.h"
#include "machine/machine.h"

// The last watcher: it hands the page the keys taken, the records saved, each restart
// and the end, each with what the run keeper reads of the machine then.
class RunFeed final : public MachineWatcher, public PassWatcher {
public:
    // The program begins: the page takes the data files as they are now. `master`: the
    // code word was given, which the recordings name.
    RunFeed(const MachineSetup& setup, bool master);

    // The program has ended.
    void finish(const Machine& m);

    // MachineWatcher
    void retraceCame(Machine&) override {}
    void retraceEnded(Machine&) override {}
    void keyEntered(const Machine& m, const std::string& key) override;
    bool takesPlayerKeys() const override { return true; }
    bool keysAhead() const override { return false; }

    // PassWatcher
    void passBegun(Machine&) override {}
    void passDrawn(Machine&) override {}
    void passEnded(const GameState& g, const Machine& m, const char* end) override;
    void recordSaved(const Machine& m, const RecordSaved& saved) override;
    void gameOver(const Machine& m, const GameOver& over) override;
};

class CrashClipOffer final : public WatcherInFront {
public:
    CrashClipOffer(RunFeed& feed, std::string tail)
        : WatcherInFront(feed, feed), tail_(std::move(tail)) {}

    void retraceEnded(Machine& m) override;
    void passBegun(Machine& m) override;
    void passEnded(const GameState& g, const Machine& m, const char* end) override;
    void crashed(const Machine& m, const Crash& crash) override;

private:
    std::string tail_;
    bool offered_ = false;
    int64_t crashAt_ = 0;
    bool riding_ = false;  // between a run's first pass and its end
};
