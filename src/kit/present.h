// Turning a page of palette indices into the 32-bit pixels a display shows.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "kit/kit.h"

// 0xAARRGGBB for each colour register, components widened from 6 to 8 bits.
std::array<uint32_t, 256> argbColours(const std::array<Rgb6, 256>& palette);
// The same colours as 32-bit words whose bytes, little-endian in memory, read red, green,
// blue, alpha: the order of a browser's ImageData.
std::array<uint32_t, 256> rgbaColours(const std::array<Rgb6, 256>& palette);
// Writes the 800 x 600 pixels of `page` through `colours` into `out`, rows `pitch` words apart.
void pageToArgb(const std::vector<uint8_t>& page, const std::array<uint32_t, 256>& colours,
                uint32_t* out, std::size_t pitch = kScreenWidth);
