#include "kit/shown_picture.h"

#include <algorithm>
#include <bit>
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
};

Eights eightsOf(RowSpan span) {
    return span.empty() ? Eights{} : Eights{span.left & ~7, (span.right | 7) + 1};
}

// Whether a row's mask of eights holds any.
template <std::size_t N>
bool anyEight(const std::array<uint64_t, N>& mask) {
    return mask != std::array<uint64_t, N>{};
}

// Bit `eight` of a row's mask of eights.
template <std::size_t N>
void setEight(std::array<uint64_t, N>& mask, int eight) {
    mask[static_cast<std::size_t>(eight / 64)] |= uint64_t{1} << (eight % 64);
}

}  // namespace

ShownPicture::ShownPicture(ColourWords colourWords)
    : colourWords_(colourWords),
      shown_(kPixelsPerPage, 0),
      rowShowing_(kScreenHeight),
      rowShows_(kScreenHeight, Showing::kUnknown),
      seenVersions_(kScreenHeight, 0),
      seenSpans_(kScreenHeight) {}

void ShownPicture::setColourWords(ColourWords colourWords) {
    colourWords_ = colourWords;
    // As before the first update: the page is taken whole, and nothing known of its rows
    // outlives it.
    converted_ = false;
    showingRegisters_.reset();
    std::fill(rowShows_.begin(), rowShows_.end(), Showing::kUnknown);
}

const ShownPicture::EightsMask& ShownPicture::eightsShowing(int y) {
    const auto row = static_cast<std::size_t>(y);
    if (rowShows_[row] == Showing::kUnknown) {
        EightsMask mask{};
        const uint8_t* was = shown_.data() + row * kScreenWidth;
        for (int x = 0; x < kScreenWidth; x += 8) {
            if (eightShowAny(was + x, showingRegisters_)) setEight(mask, x / 8);
        }
        rowShowing_[row] = mask;
        rowShows_[row] = anyEight(mask) ? Showing::kSomething : Showing::kNothing;
    }
    return rowShowing_[row];
}

uint32_t* ShownPicture::ownWords() {
    if (pixels_.empty()) pixels_.assign(kPixelsPerPage, 0);
    return pixels_.data();
}

void ShownPicture::keepIn(uint32_t* memory, std::size_t pitch, bool fresh) {
    if (!memory) {
        memory = ownWords();
        pitch = kScreenWidth;
    }
    if (memory == picture_ && pitch == pitch_ && !fresh) return;
    wordless_ = false;
    picture_ = memory;
    pitch_ = pitch;
    // Before the first update there is nothing to convert: that update converts it all.
    if (converted_) pageToArgb(shown_, colours_, picture_, pitch_);
}

void ShownPicture::keepNoWords() {
    wordless_ = true;
    picture_ = nullptr;
    pitch_ = kScreenWidth;
}

std::array<RowSpan, kScreenHeight> ShownPicture::spansToCompare(const Screen& screen, int shown) {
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
    return toCompare;
}

Changes ShownPicture::convertAll(const Screen& screen, const std::vector<uint8_t>& page) {
    palette_ = screen.palette;
    colours_ = colourWords_(palette_);
    std::memcpy(shown_.data(), page.data(), shown_.size());
    if (picture_) pageToArgb(shown_, colours_, picture_, pitch_);
    converted_ = true;
    Changes changes;
    for (int y = 0; y < kScreenHeight; ++y) changes.addRow(y, 0, kScreenWidth);
    return changes;
}

ShownPicture::Recolouring ShownPicture::takePalette(const Screen& screen) {
    Recolouring recolouring;
    std::bitset<256>& recoloured = recolouring.registers;
    if (screen.palette != palette_) {
        for (std::size_t i = 0; i < palette_.size(); ++i)
            recoloured[i] = !(screen.palette[i] == palette_[i]);
        palette_ = screen.palette;
        colours_ = colourWords_(palette_);
    }
    recolouring.any = recoloured.any();
    // Registers that stopped changing (the title screen left for a ride) are looked for no
    // longer: their eights are not kept up to date on every row that changes.
    if (recolouring.any) {
        updatesUnrecoloured_ = 0;
    } else if (++updatesUnrecoloured_ == kForgetShowingAfter && showingRegisters_.any()) {
        showingRegisters_.reset();
        std::fill(rowShows_.begin(), rowShows_.end(), Showing::kUnknown);
    }
    // The eights that show any of a set of registers serve every part of it: pulsing
    // registers that change colour in turns are looked for together, and found again,
    // row by row as rows need it, only when another register joins them. A set grown far
    // past the registers now recoloured starts again from these.
    if (recolouring.any && (recoloured & ~showingRegisters_).any()) {
        showingRegisters_ |= recoloured;
        if (showingRegisters_.count() > 2 * recoloured.count() + 8) showingRegisters_ = recoloured;
        std::fill(rowShows_.begin(), rowShows_.end(), Showing::kUnknown);
    }
    recolouring.exactly = recoloured == showingRegisters_;
    return recolouring;
}

ChangedColumns ShownPicture::updateRow(int y, const uint8_t* in, RowSpan toCompare,
                                       const Recolouring& recolouring) {
    const auto row = static_cast<std::size_t>(y);
    uint8_t* was = shown_.data() + row * kScreenWidth;
    uint32_t* to = picture_ ? picture_ + row * pitch_ : nullptr;  // none kept: compared only
    const Eights compare = eightsOf(toCompare);
    const bool mayRecolour = mayRecolourRow(y, recolouring);
    EightsMask recolour{};
    if (mayRecolour) recolour = eightsShowing(y);
    // Most rows are as they were; a changed one mostly changed in a few places.
    if (!anyEight(recolour) &&
        (compare.empty() ||
         std::memcmp(in + compare.begin, was + compare.begin,
                     static_cast<std::size_t>(compare.end - compare.begin)) == 0))
        return {};
    int left = kScreenWidth, right = 0;
    bool rowChanged = false;
    // The eights converted here, wanted only where a mask is to be kept up to date.
    const bool keepsMask = mayRecolour || rowShows_[row] != Showing::kUnknown;
    EightsMask converted{};
    for (int x = compare.begin; x < compare.end; x += 8) {
        if (std::memcmp(in + x, was + x, 8) == 0) continue;
        if (to) convertEight(in + x, to + x);
        std::memcpy(was + x, in + x, 8);
        if (keepsMask) setEight(converted, x / 8);
        rowChanged = true;
        left = std::min(left, x);
        right = x + 8;
    }
    for (std::size_t word = 0; word < recolour.size(); ++word) {
        for (uint64_t bits = recolour[word] & ~converted[word]; bits != 0; bits &= bits - 1) {
            const int x = (static_cast<int>(word) * 64 + std::countr_zero(bits)) * 8;
            if (!recolouring.exactly && !eightShowAny(in + x, recolouring.registers)) continue;
            if (to) convertEight(in + x, to + x);
            left = std::min(left, x);
            right = std::max(right, x + 8);
        }
    }
    if (rowChanged) keepShowingUpToDate(y, converted);
    return right > left ? ChangedColumns{static_cast<int16_t>(left), static_cast<int16_t>(right)}
                        : ChangedColumns{};
}

void ShownPicture::keepShowingUpToDate(int y, const EightsMask& converted) {
    // A row's eights that show the registers looked for are brought up to date where
    // it changed, if they are known; a row that is never recoloured is not looked at.
    const auto row = static_cast<std::size_t>(y);
    if (rowShows_[row] == Showing::kUnknown) return;
    const uint8_t* was = shown_.data() + row * kScreenWidth;
    EightsMask& showing = rowShowing_[row];
    for (std::size_t word = 0; word < converted.size(); ++word) {
        for (uint64_t bits = converted[word]; bits != 0; bits &= bits - 1) {
            const int eight = static_cast<int>(word) * 64 + std::countr_zero(bits);
            const uint64_t bit = uint64_t{1} << (eight % 64);
            if (eightShowAny(was + eight * 8, showingRegisters_)) {
                showing[word] |= bit;
            } else {
                showing[word] &= ~bit;
            }
        }
    }
    rowShows_[row] = anyEight(showing) ? Showing::kSomething : Showing::kNothing;
}

Changes ShownPicture::update(const Screen& screen) {
    if (!picture_ && !wordless_) picture_ = ownWords();
    const int shown = screen.shownPage & 1;
    const std::vector<uint8_t>& page = screen.page(shown);
    const std::array<RowSpan, kScreenHeight> toCompare = spansToCompare(screen, shown);
    if (!converted_) return convertAll(screen, page);
    const Recolouring recolouring = takePalette(screen);
    Changes changes;
    for (int y = 0; y < kScreenHeight; ++y) {
        const auto row = static_cast<std::size_t>(y);
        // Most rows neither changed nor show a recoloured register.
        if (toCompare[row].empty() && !mayRecolourRow(y, recolouring)) continue;
        const ChangedColumns columns =
            updateRow(y, page.data() + row * kScreenWidth, toCompare[row], recolouring);
        if (!columns.empty()) changes.addRow(y, columns.left, columns.right);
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
