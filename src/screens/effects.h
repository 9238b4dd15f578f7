// Pixel effects on the drawing page: smoke, sparkling text, the screen
// capture and the flying text.
#pragma once

#include <string_view>

#include "machine/machine.h"
#include "state/game_state.h"

// One row of the crash smoke, strictly between the columns left and right: each
// pixel becomes the mean of its neighbours left, right and below, less the cooling.
void smokeRow(GameState& g, Machine& m, int y, int left, int right);
// The same, pixel by pixel through getPoint and drawPoint: the measure smokeRow
// is tested against.
void smokeRowReference(GameState& g, Machine& m, int y, int left, int right);
void sparkleText(Machine& m, std::string_view text, int colour, int x, int y, int wait);
void captureRect(GameState& g, Machine& m, int x1, int y1, int x2, int y2);
void flyInText(GameState& g, Machine& m, int x1, int y1, int x2, int y2, int destX, int destY,
               int maxStep);
