// The colour registers the game writes itself.
#pragma once

#include "machine/machine.h"
#include "state/game_state.h"

// Writes the low 8 bits of each argument: register number, then red, green, blue.
void setPaletteRegister(Machine& m, int index, int red, int green, int blue);
// Registers 17..255 as a ramp from dark red through yellow to white.
void loadFirePalette(GameState& g, Machine& m);
