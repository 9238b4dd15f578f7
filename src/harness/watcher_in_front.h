// A watcher that stands in front of another (the recorder, or a watcher in front of
// it): every moment of the machine and of the frame loop, and every event of the game,
// goes on to the next one, so a
// watcher in front overrides only the moments it adds something to, and calls this
// class's version there to pass the moment on.
#pragma once

#include <string>

#include "game/pass_watcher.h"
#include "machine/machine.h"

// The frame loop's moments and the game's events alone, passed on to the next watcher: for
// a watcher that looks at passes and events and not at the machine (the clip finders).
class PassWatcherInFront : public PassWatcher {
public:
    explicit PassWatcherInFront(PassWatcher& nextPass) : nextPass_(nextPass) {}

    // PassWatcher
    void passBegun(Machine& m) override { nextPass_.passBegun(m); }
    void passDrawn(Machine& m) override { nextPass_.passDrawn(m); }
    void passEnded(const GameState& g, const Machine& m, const char* end) override {
        nextPass_.passEnded(g, m, end);
    }

    // GameEvents
    void landed(const Machine& m, const LandingJudged& landing) override {
        nextPass_.landed(m, landing);
    }
    void crashed(const Machine& m, const Crash& crash) override { nextPass_.crashed(m, crash); }
    void recordSaved(const Machine& m, const RecordSaved& saved) override {
        nextPass_.recordSaved(m, saved);
    }
    void gameOver(const Machine& m, const GameOver& over) override { nextPass_.gameOver(m, over); }

private:
    PassWatcher& nextPass_;
};

class WatcherInFront : public MachineWatcher, public PassWatcherInFront {
public:
    WatcherInFront(MachineWatcher& nextMachine, PassWatcher& nextPass)
        : PassWatcherInFront(nextPass), nextMachine_(nextMachine) {}

    // MachineWatcher
    void retraceCame(Machine& m) override { nextMachine_.retraceCame(m); }
    void retraceEnded(Machine& m) override { nextMachine_.retraceEnded(m); }
    void keyEntered(const Machine& m, const std::string& key) override {
        nextMachine_.keyEntered(m, key);
    }
    bool takesPlayerKeys() const override { return nextMachine_.takesPlayerKeys(); }
    bool keysAhead() const override { return nextMachine_.keysAhead(); }

private:
    MachineWatcher& nextMachine_;
};
