// The 800 x 600 picture smoothed to any size, as the window shows it away from a whole
// multiple: each pixel enlarged to the largest whole multiple that fits, then filtered
// linearly to the size shown. The weights of every column and row are worked out once
// a size, in integers, so that any part of the picture scaled alone is, pixel for pixel,
// that part of the whole picture scaled.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kit/kit.h"
#include "kit/shown_picture.h"

// An area of the scaled picture, as ChangedArea is one of the picture.
using ScaledArea = ChangedArea;

// The picture a scaler reads: 800 x 600 words (0xAARRGGBB or any four bytes a pixel: each
// byte is filtered alone), or a page of colour registers and the word each register shows,
// which a row is turned into as it is scaled, so that a display that only smooths never
// keeps the picture's words at all.
struct ScaleSource {
    ScaleSource(const uint32_t* pictureWords) : words(pictureWords) {}  // NOLINT: implicit
    ScaleSource(const uint8_t* shownPage, const std::array<uint32_t, 256>& colourWords)
        : page(shownPage), colours(colourWords.data()) {}
    const uint32_t* words = nullptr;
    const uint8_t* page = nullptr;
    const uint32_t* colours = nullptr;
};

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

    // Writes `area` of the scaled picture of `pixels` to `out`, whose first word is the
    // area's top left and whose rows lie `pitch` words apart.
    void scale(ScaleSource pixels, ScaledArea area, uint32_t* out, std::size_t pitch);
    // Writes again what the changed rows of `band` (its rows' columns in `changes`) reach
    // of the scaled picture of `pixels`, into `out`: the scaled picture's top left, rows
    // `pitch` words apart. Each scaled row takes only the columns that the changed columns
    // of its two rows of the picture reach, so that a slanting line costs the pixels along
    // it and not the box around it.
    void scaleChanged(ScaleSource pixels, const Changes& changes, const ChangedArea& band,
                      uint32_t* out, std::size_t pitch);

private:
    // One column or row of the scaled picture: the picture's `index`, mixed with index + 1
    // by `weight` out of 256 (0: that pixel alone).
    struct Tap {
        int index = 0;
        uint32_t weight = 0;
    };
    static std::vector<Tap> taps(int size, int source, int multiple);
    // For each from and to of the picture (0 to source): how many taps mix in no pixel at
    // or after `from`, and how many have their own pixel before `to`. The taps that pixels
    // from..to-1 reach are those between the two.
    struct Reach {
        std::vector<int> before;
        std::vector<int> within;
        void span(int from, int to, int& first, int& last) const {
            first = before[static_cast<std::size_t>(from)];
            last = within[static_cast<std::size_t>(to)];
        }
    };
    static Reach reachOf(const std::vector<Tap>& taps, int source);
    // Row j of the picture scaled across, columns left..right-1 of the scaled picture: the
    // word for column x at [x - left]. Kept in slot j & 1 for the rest of one call (the two rows a
    // scaled row mixes are always in different slots), and scaled again only where it is
    // asked for columns it does not hold yet.
    const uint32_t* across(const ScaleSource& pixels, int j, int left, int right);
    // Scales row j across into `slot`, columns left..right-1.
    void scaleAcross(const ScaleSource& pixels, int j, int left, int right, int slot);
    // Row j of the picture as words, good for the pixels that columns left..right-1 mix
    // and the words past them that mixing reads at once.
    const uint32_t* rowWords(const ScaleSource& pixels, int j, int left, int right);
    void forgetAcross() { acrossRow_[0] = acrossRow_[1] = -1; }

    int multiple_;
    std::vector<Tap> columns_;
    std::vector<Tap> rows_;
    Reach columnReach_;
    Reach rowReach_;
    // Per column: the first of the two pixels it mixes, and the second's weight.
    std::vector<int> first_;
    std::vector<uint32_t> weights_;
    // A row turned into words where the picture's own words cannot be read as they are:
    // the last row (mixing reads past it) or a row of a page.
    std::vector<uint32_t> rowWords_;
    // Two rows of the picture scaled across within one call: which rows, and the columns
    // of the scaled picture each holds (slot s holds column x at across_[s][x - acrossLeft_[s]]).
    std::vector<uint32_t> across_[2];
    int acrossRow_[2] = {-1, -1};
    int acrossLeft_[2] = {0, 0};
    int acrossRight_[2] = {0, 0};
};
