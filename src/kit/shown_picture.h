// The picture a display shows (a window, a browser's canvas), kept as 32-bit pixels and
// brought up to date with the shown page and the palette by converting only what changed.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kit/kit.h"

// Columns left..right-1 of rows top..bottom-1; empty when it holds no row.
struct ChangedArea {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool empty() const { return top >= bottom; }
};

// Columns left..right-1 of one row of the picture; empty when left >= right.
struct ChangedColumns {
    int16_t left = 0;
    int16_t right = 0;
    bool empty() const { return left >= right; }
};

// What one update changed: a few bands of rows, top to bottom, each with the columns
// that changed in it, and the columns that changed in each row. Rows that did not change
// and lie far from others are left out, so that a display is sent the lines of text that
// pulse, not the page between them; within a band, a display that copies row by row
// copies the few pixels of a slanting line that moved, not the box around it.
struct Changes {
    static constexpr int kMaxBands = 16;
    // Changed rows this close to a band join it: one larger copy costs less than two.
    static constexpr int kJoinGap = 16;
    std::array<ChangedArea, kMaxBands> bands{};
    int count = 0;
    std::array<ChangedColumns, kScreenHeight> rows{};
    bool empty() const { return count == 0; }
    // The one rectangle around every band.
    ChangedArea bounds() const;
    // Adds row y, columns left..right-1, below every band so far.
    void addRow(int y, int left, int right);
};

class ShownPicture {
public:
    // The 32-bit words of each colour register in the order the display takes them.
    using ColourWords = std::array<uint32_t, 256> (*)(const std::array<Rgb6, 256>& palette);

    explicit ShownPicture(ColourWords colourWords);
    // Turns the registers into other words from now on (the readable view switched on or
    // off): the next update converts the whole page again.
    void setColourWords(ColourWords colourWords);
    // It may point into its own words: not copied or moved.
    ShownPicture(const ShownPicture&) = delete;
    ShownPicture& operator=(const ShownPicture&) = delete;
    // Converts what changed in the shown page of `screen`: pixels that differ from the
    // page as last converted (looked at eight at a time, where either was written), and
    // pixels that show a colour register whose colour changed. The first update converts
    // the whole page.
    Changes update(const Screen& screen);
    // The picture: 800 x 600 words made by colourWords, rows pitch() words apart; none
    // (nullptr) before the first update or keepIn.
    const uint32_t* pixels() const { return picture_; }
    std::size_t pitch() const { return pitch_; }
    // Keeps the picture from now on in `memory`, 800 x 600 words with rows `pitch` words
    // apart: a display's own pixels, which the picture is then converted straight into
    // instead of being copied there. The whole picture is converted into it when it is
    // other memory than the last, or `fresh` (new memory at the same place). nullptr
    // keeps the picture in the words of its own again (pitch 800).
    void keepIn(uint32_t* memory, std::size_t pitch, bool fresh = false);
    // Keeps no words from now on, for a display that reads the page as last converted and
    // the colours' words itself (it smooths them): an update compares and says what
    // changed, and converts nothing. pixels() is then nullptr; keepIn takes words again,
    // converted whole.
    void keepNoWords();
    // The page as last converted, 800 x 600 colour registers, and the word each shows.
    const uint8_t* shownPage() const { return shown_.data(); }
    const std::array<uint32_t, 256>& colours() const { return colours_; }

private:
    // The eights of a row, one bit each: bit x / 8 % 64 of word x / 512.
    using EightsMask = std::array<uint64_t, (kScreenWidth / 8 + 63) / 64>;
    const EightsMask& eightsShowing(int y);
    uint32_t* ownWords();

    // The steps of an update. The registers whose colour changed since the last update.
    struct Recolouring {
        std::bitset<256> registers;
        bool any = false;
        bool exactly = false;  // they are exactly the registers looked for
    };
    std::array<RowSpan, kScreenHeight> spansToCompare(const Screen& screen, int shown);
    Changes convertAll(const Screen& screen, const std::vector<uint8_t>& page);
    Recolouring takePalette(const Screen& screen);
    // Whether row y may show a recoloured register: the eights that show one, as the row
    // was before this update; where it did not change, as it is now.
    bool mayRecolourRow(int y, const Recolouring& recolouring) const {
        return recolouring.any && rowShows_[static_cast<std::size_t>(y)] != Showing::kNothing;
    }
    // Converts what changed in row y (its page pixels at `in`); the columns it converted.
    ChangedColumns updateRow(int y, const uint8_t* in, RowSpan toCompare,
                             const Recolouring& recolouring);
    void keepShowingUpToDate(int y, const EightsMask& converted);
    void convertEight(const uint8_t* in, uint32_t* to) const {
        for (int i = 0; i < 8; ++i) to[i] = colours_[in[i]];
    }

    ColourWords colourWords_;
    std::vector<uint8_t> shown_;  // the page as last converted
    // The picture's own words, made only when it is kept in no display's memory: a window
    // at its own size never needs these 1.9 MB.
    std::vector<uint32_t> pixels_;
    uint32_t* picture_ = nullptr;  // shown_ through colours_: pixels_, or lent memory
    bool wordless_ = false;        // keepNoWords: picture_ is nullptr and stays so
    std::size_t pitch_ = kScreenWidth;
    std::array<Rgb6, 256> palette_{};
    std::array<uint32_t, 256> colours_{};
    // The eights of each row of shown_ that show a register of showingRegisters_: worked
    // out the first time the row is recoloured after that set grew, then kept up to date
    // where the row changes. A screen that pulses a few registers every retrace looks at
    // those eights alone.
    std::bitset<256> showingRegisters_;
    std::vector<EightsMask> rowShowing_;
    enum class Showing : uint8_t { kUnknown, kNothing, kSomething };
    std::vector<Showing> rowShows_;  // whether each row's mask is known, and empty
    // Updates in a row that recoloured nothing; after a second's worth the masks are dropped.
    static constexpr int kForgetShowingAfter = 60;
    int updatesUnrecoloured_ = 0;
    bool converted_ = false;
    // The screen, page and fill colour last converted, and the version and written span
    // of each row of it then: what is known of the rows of shown_.
    uint64_t seenScreen_ = 0;
    int seenPage_ = 0;
    uint8_t seenFill_ = 0;
    std::vector<uint64_t> seenVersions_;
    std::vector<RowSpan> seenSpans_;
};

// Copies the changed columns of each row of `band` (as `changes` gives them) from the
// 800 x 600 `pixels` to `out`, the picture's top left at `scale` times its size, rows
// `pitch` words apart: each pixel repeated scale times across and down. Row by row, for
// the box around a slanting line that moved is mostly pixels that did not change.
void copyChanged(const uint32_t* pixels, const Changes& changes, const ChangedArea& band, int scale,
                 uint32_t* out, std::size_t pitch);
