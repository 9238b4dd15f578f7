// The ground line, the ramp, and the lines behind a fast bike.
#pragma once

#include "kit/kit.h"
#include "machine/machine.h"
#include "state/game_state.h"

// The ground and the ramp where trackPos has scrolled it (advanceTrack comes first).
void drawGroundAndRamp(const GameState& g, Screen& s);
// The three grey lines behind a fast bike on the ground.
void drawSpeedLines(Screen& s);
// The turbo's five streaks, each at a fresh random height every frame.
void drawTurboStreaks(Machine& m);
