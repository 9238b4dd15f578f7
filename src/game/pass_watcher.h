// What watches the frame loop from outside the game: the harness's trace, its
// screenshots of a pass and its keys by pass (harness/recorder.h), and the game's events
// (state/game_events.h) for the run keeper, the clips and the page.
#pragma once

#include "machine/machine.h"
#include "state/game_events.h"
#include "state/game_state.h"

class PassWatcher : public GameEvents {
public:
    // A pass of the frame loop begins, before anything of it has happened.
    virtual void passBegun(Machine& m) = 0;
    // The pass's page is complete, just before the page exchange.
    virtual void passDrawn(Machine& m) = 0;
    // The pass has ended: "swap", "restart" or "escape".
    virtual void passEnded(const GameState& g, const Machine& m, const char* end) = 0;
};
