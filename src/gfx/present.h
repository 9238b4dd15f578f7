// Turning a page of palette indices into the 32-bit pixels a display shows.
#pragma once

#include <array>
#include <cstdint>

#include "gfx/kit.h"

// 0xAARRGGBB for each colour register, components widened from 6 to 8 bits.
std::array<uint32_t, 256> argbColours(const std::array<Rgb6, 256>& palette);
// The same colours as 32-bit words whose bytes, little-endian in memory, read red, green,
// blue, alpha: the order of a browser's ImageData.
std::array<uint32_t, 256> rgbaColours(const std::array<Rgb6, 256>& palette);
// Writes the 800 x 600 pixels of `page` through `colours` into `out`.
void pageToArgb(const std::vector<uint8_t>& page, const std::array<uint32_t, 256>& colours,
                uint32_t* out);

// Rows first..end-1 of a page; empty when first == end.
struct RowSpan {
    int first = 0;
    int end = 0;
    bool empty() const { return first >= end; }
};
// Converts only what changed: every row of `page` that differs from the same
// row of `shown` (the page as last converted), or that holds a colour register
// marked in `recoloured` (when given), is written through `colours` into `out`
// and copied into `shown`. Returns the rows from the first changed one to the
// last; rows in between that did not change are left as they were in `out`.
RowSpan convertChangedRows(const std::vector<uint8_t>& page, std::vector<uint8_t>& shown,
                           const std::array<uint32_t, 256>& colours, uint32_t* out,
                           const std::array<bool, 256>* recoloured = nullptr);
