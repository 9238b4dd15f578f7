// The frame loop: one pass advances, draws and shows one frame of play.
#pragma once

#include <optional>

#include "game/pass_watcher.h"
#include "machine/machine.h"
#include "state/game_state.h"

enum class RunEnd { restart, escape };

// Plays until a game over (restart) or Escape; `watcher` (may be null) sees every pass.
RunEnd runFrameLoop(GameState& g, Machine& m, PassWatcher* watcher = nullptr);
// The landing step of a frame: at touch-down a crash shows its screens first; the
// landing is judged after them all the same, and the restart that follows discards
// what that changes. `events` (if any) hears of the landing, the crash and its records.
void landingStep(GameState& g, Machine& m, GameEvents* events = nullptr);
// One pass of the frame loop; nothing once the pages are exchanged and play
// goes on, else how the run ends.
std::optional<RunEnd> playOnePass(GameState& g, Machine& m, PassWatcher* watcher = nullptr);
