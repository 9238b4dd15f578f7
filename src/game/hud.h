// The heads-up display: centred text, the turbo meter and the overlay.
#pragma once

#include <string_view>

#include "game/game_state.h"
#include "gfx/machine.h"

// colour -1: black on white cells; -2: black on blue cells; c: c on black cells.
void drawTextCentered(Screen& s, int colour, std::string_view text, int x, int y);
void drawTurboMeter(GameState& g, Machine& m);
void drawHud(GameState& g, Machine& m);
