// The program's desktop icon: the bike figure as the game draws it, on a dark
// rounded square, at any size.
#pragma once

#include <cstdint>
#include <vector>

// size x size pixels, 4 bytes each (red, green, blue, alpha), row by row.
std::vector<uint8_t> drawBikeIcon(int size);
