// The per-pass state trace: one JSON object per pass of the frame loop.
#pragma once

#include <string>
#include <string_view>

#include "game/game_state.h"
#include "gfx/machine.h"

// Writes the pass that just ended ("swap", "restart" or "escape") when a trace is open.
void tracePass(const GameState& g, Machine& m, const char* end);
// The JSON line of one pass, without its line end.
std::string traceLine(const GameState& g, const Machine& m, const char* end);
// A game text as a JSON string: each byte stands as the character of the same number.
std::string jsonText(std::string_view bytes);
