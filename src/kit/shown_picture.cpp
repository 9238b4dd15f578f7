#include "kit/shown_picture.h"

#include <algorithm>
#include <cstring>

#include "kit/present.h"

ChangedArea Changes::bounds() const {
    if (count == 0) return ChangedArea{};
    ChangedArea all = bands[0];
    for (int i = 1; i < count; ++i) {
        all.left = std::min(all.left, bands[i].left);
        all.right = std::max(all.right, bands[i].right);
        all.bottom = bands[i].bottom;
    }
    return all;
}

void Changes::addRow(int y, int left, int right) {
    rows[static_cast<std::size_t>(y)] =
        ChangedColumns{static_cast<int16_t>(left), static_cast<int16_t>(right)};
    if (count > 0) {
        ChangedArea& last = bands[count - 1];
        if (y - last.bottom < kJoinGap || count == kMaxBands) {
            last.left = std::min(last.left, left);
            last.right = std::max(last.right, right);
            last.bottom = y + 1;
            return;
        }
    }
    bands[count++] = ChangedArea{left, y, right, y + 1};
}

namespace {

static_assert(kScreenWidth % 8 == 0, "pixels are looked at eight at a time");

uint64_t eightAt(const uint8_t* p) {
    uint64_t word = 0;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// Most of a page is black, and black is seldom recoloured, so eight black pixels
// are passed over at once.
bool eightShowAny(const uint8_t* eight, const std::bitset<256>& registers) {
    if (eightAt(eight) == 0 && !registers[0]) return false;
    for (int i = 0; i < 8; ++i) {
        if (registers[eight[i]]) return true;
    }
    return false;
}

// Pixels begin..end-1 of a row, whole eights of them; none when begin >= end.
struct Eights {
    int begin = 0;
    int end = 0;
    bool empty() const { return begin >= end; }
    bool holds(int x) const { return x >= begin && x < end; }
};

Eights eightsOf(RowSpan span) {
    return span.empty() ? Eights{} : Eights{span.left & ~7, (span.right | 7) + 1};
}

Eights hull(Eights a, Eights b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return Eights{std::min(a.begin, b.begin), std::max(a.end, b.end)};
}

std::bitset<256> registersOf(const uint8_t* row) {
    std::bitset<256> registers;
    for (int x = 0; x < kScreenWidth; x += 8) {
        if (eightAt(row + x) == 0) {
            registers.set(0);
            continue;
        }
        for (int i = x; i < x + 8; ++i) registers.set(row[i]);
    }
    return registers;
}

}  // namespace

ShownPicture::ShownPicture(ColourWords colourWords)
    : colourWords_(colourWords),
      shown_(kPixelsPerPage, 0),
      pixels_(kPixelsPerPage, 0),
      rowRegisters_(kScreenHeight),
      rowRegistersKnown_(kScreenHeight, false),
      seenVersions_(kScreenHeight, 0),
      seenSpans_(kScreenHeight) {}

bool ShownPicture::rowShowsAny(int y, const std::bitset<256>& registers) {
    const auto row = static_cast<std::size_t>(y);
    if (!rowRegistersKnown_[row]) {
        rowRegisters_[row] = registersOf(shown_.data() + row * kScreenWidth);
        rowRegistersKnown_[row] = true;
    }
    return (rowRegisters_[row] & registers).any();
}

Changes ShownPicture::update(const Screen& screen) {
    const int shown = screen.shownPage & 1;
    const std::vector<uint8_t>& page = screen.page(shown);
    Changes changes;
    // Where each row may differ from the row as last converted: nowhere when it is the
    // same row of the same page at the same version; else, when both hold one fill colour
    // outside what was written on them, the columns written on either; else all of it.
    const bool samePage = converted_ && screen.identity() == seenScreen_ && shown == seenPage_;
    const bool sameFill = converted_ && screen.fillColour(shown) == seenFill_;
    std::array<RowSpan, kScreenHeight> toCompare;
    for (int y = 0; y < kScreenHeight; ++y) {
        const auto row = static_cast<std::size_t>(y);
        const uint64_t version = screen.rowVersion(shown, y);
        const RowSpan written = screen.writtenSpan(shown, y);
        RowSpan& compare = toCompare[row];
        if (samePage && version == seenVersions_[row]) {
            compare = RowSpan{};
        } else if (sameFill) {
            compare = RowSpan{std::min(written.left, seenSpans_[row].left),
                              std::max(written.right, seenSpans_[row].right)};
        } else {
            compare = RowSpan{0, kScreenWidth - 1};
        }
        seenVersions_[row] = version;
        seenSpans_[row] = written;
    }
    seenScreen_ = screen.identity();
    seenPage_ = shown;
    seenFill_ = screen.fillColour(shown);
    if (!converted_) {
        palette_ = screen.palette;
        colours_ = colourWords_(palette_);
        std::memcpy(shown_.data(), page.data(), shown_.size());
        pageToArgb(shown_, colours_, pixels_.data());
        converted_ = true;
        for (int y = 0; y < kScreenHeight; ++y) changes.addRow(y, 0, kScreenWidth);
        return changes;
    }
    std::bitset<256> recoloured;
    if (screen.palette != palette_) {
        for (std::size_t i = 0; i < palette_.size(); ++i)
            recoloured[i] = !(screen.palette[i] == palette_[i]);
        palette_ = screen.palette;
        colours_ = colourWords_(palette_);
    }
    const bool anyRecoloured = recoloured.any();
    const bool fillRecoloured = recoloured[screen.fillColour(shown)];
    for (int y = 0; y < kScreenHeight; ++y) {
        const auto row = static_cast<std::size_t>(y);
        const std::size_t at = row * kScreenWidth;
        const uint8_t* in = page.data() + at;
        uint8_t* was = shown_.data() + at;
        uint32_t* to = pixels_.data() + at;
        // The eights that may have changed, and those that may show a recoloured register:
        // outside what was written since the fill the row shows the fill colour alone, and
        // the row as it was tells which registers it shows where it did not change.
        const Eights compare = eightsOf(toCompare[row]);
        Eights recolour;
        if (anyRecoloured) {
            recolour = fillRecoloured ? Eights{0, kScreenWidth} : eightsOf(seenSpans_[row]);
            if (!recolour.empty() && !rowShowsAny(y, recoloured)) recolour = Eights{};
        }
        // Most rows are as they were; a changed one mostly changed in a few places.
        if (recolour.empty() &&
            std::memcmp(in + compare.begin, was + compare.begin,
                        static_cast<std::size_t>(compare.end - compare.begin)) == 0)
            continue;
        int left = kScreenWidth, right = 0;
        bool rowChanged = false;
        const Eights look = hull(compare, recolour);
        for (int x = look.begin; x < look.end; x += 8) {
            const bool differs = compare.holds(x) && std::memcmp(in + x, was + x, 8) != 0;
            if (!differs && !(recolour.holds(x) && eightShowAny(in + x, recoloured))) continue;
            for (int i = x; i < x + 8; ++i) to[i] = colours_[in[i]];
            if (differs) {
                std::memcpy(was + x, in + x, 8);
                rowChanged = true;
            }
            left = std::min(left, x);
            right = x + 8;
        }
        if (rowChanged) rowRegistersKnown_[static_cast<std::size_t>(y)] = false;
        if (right > left) changes.addRow(y, left, right);
    }
    return changes;
}

void copyChanged(const uint32_t* pixels, const Changes& changes, const ChangedArea& band, int scale,
                 uint32_t* out, std::size_t pitch) {
    const auto times = static_cast<std::size_t>(std::max(scale, 1));
    for (int y = std::max(band.top, 0); y < std::min(band.bottom, kScreenHeight); ++y) {
        const ChangedColumns columns = changes.rows[static_cast<std::size_t>(y)];
        if (columns.empty()) continue;
        const auto left = static_cast<std::size_t>(columns.left);
        const auto count = static_cast<std::size_t>(columns.right - columns.left);
        const uint32_t* in = pixels + static_cast<std::size_t>(y) * kScreenWidth + left;
        uint32_t* to = out + static_cast<std::size_t>(y) * times * pitch + left * times;
        if (times == 1) {
            std::memcpy(to, in, count * sizeof(uint32_t));
            continue;
        }
        for (std::size_t x = 0; x < count; ++x) std::fill_n(to + x * times, times, in[x]);
        for (std::size_t r = 1; r < times; ++r)
            std::memcpy(to + r * pitch, to, count * times * sizeof(uint32_t));
    }
}
