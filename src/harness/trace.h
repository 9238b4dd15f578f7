// The per-pass state trace: one JSON object per pass of the frame loop.
#pragma once

#include <string>
#include <string_view>

#include "harness/recorder.h"
#include "machine/machine.h"
#include "state/game_state.h"

// The JSON line of the pass `moment` that just ended ("swap", "restart" or "escape"),
// without its line end.
std::string traceLine(const GameState& g, const Machine& m, const PassMoment& moment, const char* end);
// A game text as a JSON string: each byte stands as the character of the same number.
std::string jsonText(std::string_view bytes);
