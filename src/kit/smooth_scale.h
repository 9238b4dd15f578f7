// The 800 x 600 picture smoothed to any size, as the window shows it away from a whole
// multiple: each pixel enlarged to the largest whole multiple that fits, then filtered
// linearly to the size shown. The weights of every column and row are worked out once
// a size, in integers, so that any part of the picture scaled alone is, pixel for pixel,
// that part of the whole picture scaled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kit/kit.h"
#include "kit/shown_picture.h"

// An area of the scaled picture, as ChangedArea is one of the picture.
using ScaledArea = ChangedArea;

class SmoothScaler {
public:
    // The picture scaled to width x height (each at least 1), through the whole multiple
    // `multiple` (at least 1).
    SmoothScaler(int width, int height, int multiple);

    int width() const { return static_cast<int>(columns_.size()); }
    int height() const { return static_cast<int>(rows_.size()); }
    int multiple() const { return multiple_; }

    // The part of the scaled picture that columns left..right-1, rows top..bottom-1 of the
    // picture reach: the filter's reach included. Empty for an empty area.
    ScaledArea reach(int left, int top, int right, int bottom) const;

    // Writes `area` of the scaled picture of `pixels` (800 x 600 words, 0xAARRGGBB or any
    // four bytes a pixel: each byte is filtered alone) to `out`, whose first word is the
    // area's top left and whose rows lie `pitch` words apart.
    void scale(const uint32_t* pixels, ScaledArea area, uint32_t* out, std::size_t pitch);
    // Writes again what the changed rows of `band` (its rows' columns in `changes`) reach
    // of the scaled picture of `pixels`, into `out`: the scaled picture's top left, rows
    // `pitch` words apart. The rows go a few at a time, each strip the box around its rows'
    // changed columns, so that a slanting line is scaled as a stair of small boxes.
    void scaleChanged(const uint32_t* pixels, const Changes& changes, const ChangedArea& band,
                      uint32_t* out, std::size_t pitch);

private:
    // One column or row of the scaled picture: the picture's `index`, mixed with index + 1
    // by `weight` out of 256 (0: that pixel alone).
    struct Tap {
        int index = 0;
        uint32_t weight = 0;
    };
    static std::vector<Tap> taps(int size, int source, int multiple);
    static void reachOf(const std::vector<Tap>& taps, int from, int to, int& first, int& last);
    void scaleRow(const uint32_t* row, int left, int right, uint32_t* out);

    int multiple_;
    std::vector<Tap> columns_;
    std::vector<Tap> rows_;
    // Per column: the first of the two pixels it mixes, and the second's weight.
    std::vector<int> first_;
    std::vector<uint32_t> weights_;
    std::vector<uint32_t> lastRow_;
    // Two rows of the picture scaled across within one call, and which rows they are.
    std::vector<uint32_t> across_[2];
    int acrossRow_[2] = {-1, -1};
};
