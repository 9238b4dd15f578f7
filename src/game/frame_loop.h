// The frame loop: one pass advances, draws and shows one frame of play.
#pragma once

#include <optional>

#include "game/game_state.h"
#include "gfx/machine.h"

enum class RunEnd { restart, escape };

// Plays until a game over (restart) or Escape.
RunEnd runFrameLoop(GameState& g, Machine& m);
// One pass of the frame loop; nothing once the pages are exchanged and play
// goes on, else how the run ends.
std::optional<RunEnd> playOnePass(GameState& g, Machine& m);
// The three grey lines behind a fast bike on the ground.
void drawSpeedLines(Screen& s);
