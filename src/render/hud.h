// The heads-up display: centred text, the turbo meter and the overlay.
#pragma once

#include <string_view>

#include "machine/machine.h"
#include "state/game_state.h"

// colour kBlackOnWhite, kBlackOnBlue (state/colours.h), or c: c on black cells.
void drawTextCentered(Screen& s, int colour, std::string_view text, int x, int y);
// The meter at the top right; a full one flickers (one draw a frame).
void drawTurboMeter(const GameState& g, Machine& m);
// The texts over everything else at the end of each frame.
void drawHud(const GameState& g, Screen& s);
