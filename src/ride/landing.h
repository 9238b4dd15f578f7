// Landing evaluation: the touch-down, the crash test, and the judgement of a
// missed trick or a good landing with its score. The frame loop runs them in
// this order, with a crash's screens between the test and the judgement.
#pragma once

#include "machine/machine.h"
#include "state/game_events.h"
#include "state/game_state.h"

// The falling bike may earn a point; true when it has reached the ground this
// frame, its messages cleared and its pitch and roll brought into 0..360.
bool touchDownStep(GameState& g, Machine& m);
// A landing at these angles, spinning or with the kickout out, is a crash.
bool isCrash(const GameState& g);
// Judges the touch-down as a missed trick or a good landing, scores it, clears the jump
// for the ride-out, and tells `events` (if any) how it was judged.
void judgeLanding(GameState& g, Machine& m, GameEvents* events = nullptr);
