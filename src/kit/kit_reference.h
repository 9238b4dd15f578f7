// The kit's line, curve and text routines written the plain way: every pixel
// placed and clip-tested on its own, every half width of a curve worked out as
// often as a row asks for it. The routines of kit.h give the same pixels by
// quicker paths; these stay as the measure the tests hold them to.
#pragma once

#include <string_view>

#include "kit/kit.h"

void drawLineReference(Screen& s, int mode, int colour, int x1, int y1, int x2, int y2);
void drawCircleReference(Screen& s, int mode, int colour, int cx, int cy, int r);
void fillCircleReference(Screen& s, int mode, int colour, int cx, int cy, int r);
void drawEllipseReference(Screen& s, int mode, int colour, int cx, int cy, int rx, int ry);
void drawTextReference(Screen& s, int mode, int fg, int bg, std::string_view text, int x, int y);
void drawTextUpsideDownReference(Screen& s, int mode, int fg, int bg, std::string_view text, int x,
                                 int y);
