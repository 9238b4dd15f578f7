#include "kit/smooth_scale.h"

#include <algorithm>
#include <cstring>

namespace {

// The mixing loops are built twice on x86-64 Linux, for AVX2 and for any processor, and
// the one that suits the processor is picked when the program starts: twice the pixels
// at once where AVX2 is there.
#if defined(__x86_64__) && defined(__linux__) && !defined(__clang__)
#define MOXYL_BOTH_WAYS __attribute__((target_clones("avx2", "default")))
#else
#define MOXYL_BOTH_WAYS
#endif

// Pixels a and b mixed, b by w out of 256 and a by v = 256 - w: each byte becomes
// (a * v + b * w) >> 8, two bytes at a time in the two halves of a 32-bit word, whose
// sixteen bits each hold every product and sum (255 * 256 at most), so that the compiler
// mixes many pixels at once.
inline uint32_t mixPixel(uint32_t a, uint32_t b, uint32_t v, uint32_t w) {
    const uint32_t even = (((a & 0x00ff00ffu) * v + (b & 0x00ff00ffu) * w) >> 8) & 0x00ff00ffu;
    const uint32_t odd =
        (((a >> 8) & 0x00ff00ffu) * v + ((b >> 8) & 0x00ff00ffu) * w) & 0xff00ff00u;
    return even | odd;
}

// `count` pixels of rows a and b mixed by one weight.
MOXYL_BOTH_WAYS void mixRows(const uint32_t* __restrict a, const uint32_t* __restrict b, uint32_t w,
                             uint32_t* __restrict out, std::size_t count) {
    const uint32_t v = 256 - w;
    for (std::size_t x = 0; x < count; ++x) out[x] = mixPixel(a[x], b[x], v, w);
}

// `count` pixels of a row mixed across: pixel x of `out` is `row`'s pixels first[x] and
// first[x] + 1, the second by weight[x] out of 256.
MOXYL_BOTH_WAYS void mixAcross(const uint32_t* __restrict row, const int* __restrict first,
                               const uint32_t* __restrict weight, uint32_t* __restrict out,
                               std::size_t count) {
    for (std::size_t x = 0; x < count; ++x)
        out[x] = mixPixel(row[first[x]], row[first[x] + 1], 256 - weight[x], weight[x]);
}

}  // namespace

SmoothScaler::SmoothScaler(int width, int height, int multiple)
    : multiple_(std::max(1, multiple)),
      columns_(taps(std::max(1, width), kScreenWidth, multiple_)),
      rows_(taps(std::max(1, height), kScreenHeight, multiple_)) {
    // Across a row: the first of the two pixels each column mixes, and the second's weight.
    for (const Tap& tap : columns_) {
        first_.push_back(tap.index);
        weights_.push_back(tap.weight);
    }
}

// Pixel x of `size` has its middle at (x + 1/2) * size of the enlarged picture / size,
// less a half, in the enlarged picture of `source` * `multiple` pixels; it mixes the two
// enlarged pixels either side of that point, which are often one pixel of the picture.
std::vector<SmoothScaler::Tap> SmoothScaler::taps(int size, int source, int multiple) {
    const int64_t enlarged = int64_t{source} * multiple;
    const int64_t twice = int64_t{size} * 2;
    std::vector<Tap> out(static_cast<std::size_t>(size));
    for (int x = 0; x < size; ++x) {
        // The point, in halves of the scaled pixel: (2x + 1) * enlarged / (2 size) - 1/2.
        const int64_t at = (2 * int64_t{x} + 1) * enlarged - size;
        int64_t i = at <= 0 ? 0 : at / twice;
        int64_t rest = at <= 0 ? 0 : at % twice;
        if (i >= enlarged - 1) {
            i = enlarged - 1;
            rest = 0;
        }
        const auto weight = static_cast<uint32_t>((rest * 256 + size) / twice);
        const int a = static_cast<int>(i / multiple);
        const int b = static_cast<int>(std::min(i + 1, enlarged - 1) / multiple);
        Tap& tap = out[static_cast<std::size_t>(x)];
        if (a == b || weight == 0) {
            tap = Tap{a, 0};
        } else if (weight >= 256) {
            tap = Tap{b, 0};
        } else {
            tap = Tap{a, weight};
        }
    }
    return out;
}

void SmoothScaler::reachOf(const std::vector<Tap>& taps, int from, int to, int& first, int& last) {
    // The taps' pixels never go back, and among the taps of one pixel those that mix in
    // the next come last: the taps reached are those from the first that mixes in `from`
    // to the last whose own pixel is before `to`.
    const auto beforeFrom = [from](const Tap& t) {
        return t.index < from - 1 || (t.index == from - 1 && t.weight == 0);
    };
    const auto beforeTo = [to](const Tap& t) { return t.index < to; };
    const auto begin = std::partition_point(taps.begin(), taps.end(), beforeFrom);
    const auto end = std::partition_point(begin, taps.end(), beforeTo);
    first = 0;
    last = 0;
    if (begin == end) return;
    first = static_cast<int>(begin - taps.begin());
    last = static_cast<int>(end - taps.begin());
}

ScaledArea SmoothScaler::reach(int left, int top, int right, int bottom) const {
    ScaledArea area;
    if (left >= right || top >= bottom) return area;
    reachOf(columns_, left, right, area.left, area.right);
    reachOf(rows_, top, bottom, area.top, area.bottom);
    if (area.empty() || area.left >= area.right) return ScaledArea{};
    return area;
}

void SmoothScaler::scaleRow(const uint32_t* row, int left, int right, uint32_t* out) {
    mixAcross(row, first_.data() + left, weights_.data() + left, out,
              static_cast<std::size_t>(right - left));
}

void SmoothScaler::scale(const uint32_t* pixels, ScaledArea area, uint32_t* out,
                         std::size_t pitch) {
    area.left = std::max(area.left, 0);
    area.top = std::max(area.top, 0);
    area.right = std::min(area.right, width());
    area.bottom = std::min(area.bottom, height());
    if (area.empty() || area.left >= area.right) return;
    const auto across = static_cast<std::size_t>(area.right - area.left);
    for (auto& row : across_) row.resize(across);
    acrossRow_[0] = acrossRow_[1] = -1;
    // Row j of the picture scaled across, kept in slot j & 1: the two rows a scaled row mixes
    // are always in different slots.
    auto scaledAcross = [&](int j) -> const uint32_t* {
        const int slot = j & 1;
        if (acrossRow_[slot] != j) {
            const uint32_t* row = pixels + static_cast<std::size_t>(j) * kScreenWidth;
            if (j == kScreenHeight - 1) {
                // The last column's pair would reach past the picture's end: a copy of the
                // row with one pixel more.
                lastRow_.assign(row, row + kScreenWidth);
                lastRow_.push_back(0);
                row = lastRow_.data();
            }
            scaleRow(row, area.left, area.right, across_[slot].data());
            acrossRow_[slot] = j;
        }
        return across_[slot].data();
    };
    for (int y = area.top; y < area.bottom; ++y, out += pitch) {
        const Tap& tap = rows_[static_cast<std::size_t>(y)];
        const uint32_t* a = scaledAcross(tap.index);
        if (tap.weight == 0) {
            std::memcpy(out, a, across * sizeof(uint32_t));
            continue;
        }
        const uint32_t* b = scaledAcross(tap.index + 1);
        mixRows(a, b, tap.weight, out, across);
    }
}

void SmoothScaler::scaleChanged(const uint32_t* pixels, const Changes& changes,
                                const ChangedArea& band, uint32_t* out, std::size_t pitch) {
    // The pixels of the picture a box costs, with about a row and a column more each side
    // for the filter's reach: a strip takes in the next changed row while one box around
    // both costs less than two.
    const auto cost = [](int rows, int columns) { return (rows + 2) * (columns + 2); };
    int top = -1, last = -1, left = 0, right = 0;  // the strip: rows top..last
    const auto scaleStrip = [&] {
        if (top < 0) return;
        const ScaledArea area = reach(left, top, right, last + 1);
        if (area.empty()) return;
        scale(
            pixels, area,
            out + static_cast<std::size_t>(area.top) * pitch + static_cast<std::size_t>(area.left),
            pitch);
    };
    for (int y = std::max(band.top, 0); y < std::min(band.bottom, kScreenHeight); ++y) {
        const ChangedColumns row = changes.rows[static_cast<std::size_t>(y)];
        if (row.empty()) continue;
        if (top >= 0) {
            const int joinedLeft = std::min<int>(left, row.left);
            const int joinedRight = std::max<int>(right, row.right);
            if (cost(y + 1 - top, joinedRight - joinedLeft) <=
                cost(last + 1 - top, right - left) + cost(1, row.right - row.left)) {
                left = joinedLeft;
                right = joinedRight;
                last = y;
                continue;
            }
            scaleStrip();
        }
        top = last = y;
        left = row.left;
        right = row.right;
    }
    scaleStrip();
}
