#include "kit/smooth_scale.h"

#include <algorithm>
#include <cstring>

// On x86-64 Linux the mixing loops have a second form, eight pixels at a time with AVX2,
// taken when the processor has it.
#if defined(__x86_64__) && defined(__linux__) && !defined(__clang__)
#define MOXYL_AVX2 1
#include <immintrin.h>
#endif

namespace {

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

// Pixel x of `out` mixed across from `row`: its pixels first[x] and first[x] + 1, the
// second by weight[x] out of 256.
inline uint32_t mixAt(const uint32_t* row, const int* first, const uint32_t* weight,
                      std::size_t x) {
    return mixPixel(row[first[x]], row[first[x] + 1], 256 - weight[x], weight[x]);
}

#ifdef MOXYL_AVX2
// Eight pixels mixed at once as mixPixel mixes one, each byte in a sixteen-bit half
// (weights up to 256, so every product and sum fits).
__attribute__((target("avx2"))) inline __m256i mixEight(__m256i a, __m256i b, __m256i weight) {
    const __m256i w = _mm256_or_si256(weight, _mm256_slli_epi32(weight, 16));
    const __m256i v = _mm256_sub_epi16(_mm256_set1_epi16(256), w);
    const __m256i low = _mm256_set1_epi16(0x00ff);
    const __m256i even =
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(a, low), v),
                                           _mm256_mullo_epi16(_mm256_and_si256(b, low), w)),
                          8);
    const __m256i odd =
        _mm256_andnot_si256(low, _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(a, 8), v),
                                                  _mm256_mullo_epi16(_mm256_srli_epi16(b, 8), w)));
    return _mm256_or_si256(even, odd);
}

// Across a row eight scaled pixels at a time take their pixels from eight words of the
// row in a row (when the picture is enlarged, as a window mostly shows it), which are
// read once and shuffled into place instead of being fetched one by one. Reads up to
// seven words past the last pixel it mixes.
__attribute__((target("avx2"))) void mixAcrossEights(const uint32_t* __restrict row,
                                                     const int* __restrict first,
                                                     const uint32_t* __restrict weight,
                                                     uint32_t* __restrict out, std::size_t count) {
    std::size_t x = 0;
    for (; x + 8 <= count; x += 8) {
        const int base = first[x];
        if (first[x + 7] + 1 - base >= 8) {
            for (std::size_t i = x; i < x + 8; ++i) out[i] = mixAt(row, first, weight, i);
            continue;
        }
        const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + base));
        const __m256i at =
            _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + x)),
                             _mm256_set1_epi32(base));
        const __m256i a = _mm256_permutevar8x32_epi32(words, at);
        const __m256i b =
            _mm256_permutevar8x32_epi32(words, _mm256_add_epi32(at, _mm256_set1_epi32(1)));
        const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weight + x));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), mixEight(a, b, w));
    }
    for (; x < count; ++x) out[x] = mixAt(row, first, weight, x);
}

// Eight pixels of rows a and b at a time, mixed by one weight.
__attribute__((target("avx2"))) void mixRowsEights(const uint32_t* __restrict a,
                                                   const uint32_t* __restrict b, uint32_t w,
                                                   uint32_t* __restrict out, std::size_t count) {
    const __m256i weight = _mm256_set1_epi32(static_cast<int>(w));
    std::size_t x = 0;
    for (; x + 8 <= count; x += 8) {
        const __m256i upper = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + x));
        const __m256i lower = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + x));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), mixEight(upper, lower, weight));
    }
    for (; x < count; ++x) out[x] = mixPixel(a[x], b[x], 256 - w, w);
}

// Pixels from..to-1 of a page's row turned into the words their registers show, eight at
// a time.
__attribute__((target("avx2"))) void wordsOfRowEights(const uint8_t* __restrict row,
                                                      const uint32_t* __restrict colours,
                                                      uint32_t* __restrict out, std::size_t from,
                                                      std::size_t to) {
    std::size_t x = from;
    for (; x + 8 <= to; x += 8) {
        const __m256i registers =
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + x)));
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(out + x),
            _mm256_i32gather_epi32(reinterpret_cast<const int*>(colours), registers, 4));
    }
    for (; x < to; ++x) out[x] = colours[row[x]];
}

// Whether this processor mixes eight pixels at once.
bool mixesEights() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}
#endif

// `count` pixels of rows a and b mixed by one weight.
void mixRowsEach(const uint32_t* __restrict a, const uint32_t* __restrict b, uint32_t w,
                 uint32_t* __restrict out, std::size_t count) {
    const uint32_t v = 256 - w;
    for (std::size_t x = 0; x < count; ++x) out[x] = mixPixel(a[x], b[x], v, w);
}

void mixRows(const uint32_t* __restrict a, const uint32_t* __restrict b, uint32_t w,
             uint32_t* __restrict out, std::size_t count) {
#ifdef MOXYL_AVX2
    if (mixesEights()) {
        mixRowsEights(a, b, w, out, count);
        return;
    }
#endif
    mixRowsEach(a, b, w, out, count);
}

// `count` pixels of a row mixed across: pixel x of `out` is `row`'s pixels first[x] and
// first[x] + 1, the second by weight[x] out of 256. Reads up to seven words past the last
// pixel it mixes.
void mixAcross(const uint32_t* __restrict row, const int* __restrict first,
               const uint32_t* __restrict weight, uint32_t* __restrict out, std::size_t count) {
#ifdef MOXYL_AVX2
    if (mixesEights()) {
        mixAcrossEights(row, first, weight, out, count);
        return;
    }
#endif
    for (std::size_t x = 0; x < count; ++x) out[x] = mixAt(row, first, weight, x);
}

// Pixels from..to-1 of a page's row turned into the words their registers show.
void wordsOfRow(const uint8_t* __restrict row, const uint32_t* __restrict colours,
                uint32_t* __restrict out, std::size_t from, std::size_t to) {
#ifdef MOXYL_AVX2
    if (mixesEights()) {
        wordsOfRowEights(row, colours, out, from, to);
        return;
    }
#endif
    for (std::size_t x = from; x < to; ++x) out[x] = colours[row[x]];
}

// Words read past a row's last pixel by mixAcross.
constexpr std::size_t kReadPast = 8;

}  // namespace

SmoothScaler::SmoothScaler(int width, int height, int multiple)
    : multiple_(std::max(1, multiple)),
      columns_(taps(std::max(1, width), kScreenWidth, multiple_)),
      rows_(taps(std::max(1, height), kScreenHeight, multiple_)),
      columnReach_(reachOf(columns_, kScreenWidth)),
      rowReach_(reachOf(rows_, kScreenHeight)) {
    // Across a row: the first of the two pixels each column mixes, and the second's weight.
    for (const Tap& tap : columns_) {
        first_.push_back(tap.index);
        weights_.push_back(tap.weight);
    }
    for (auto& row : across_) row.resize(columns_.size());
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

SmoothScaler::Reach SmoothScaler::reachOf(const std::vector<Tap>& taps, int source) {
    // The taps' pixels never go back, and among the taps of one pixel those that mix in
    // the next come last: the taps reached from `from` begin at the first that mixes in
    // `from`, and those reached before `to` end after the last whose own pixel is before it.
    Reach reach;
    for (int at = 0; at <= source; ++at) {
        const auto beforeFrom = [at](const Tap& t) {
            return t.index < at - 1 || (t.index == at - 1 && t.weight == 0);
        };
        const auto beforeTo = [at](const Tap& t) { return t.index < at; };
        reach.before.push_back(static_cast<int>(
            std::partition_point(taps.begin(), taps.end(), beforeFrom) - taps.begin()));
        reach.within.push_back(static_cast<int>(
            std::partition_point(taps.begin(), taps.end(), beforeTo) - taps.begin()));
    }
    return reach;
}

ScaledArea SmoothScaler::reach(int left, int top, int right, int bottom) const {
    left = std::clamp(left, 0, kScreenWidth);
    right = std::clamp(right, 0, kScreenWidth);
    top = std::clamp(top, 0, kScreenHeight);
    bottom = std::clamp(bottom, 0, kScreenHeight);
    if (left >= right || top >= bottom) return ScaledArea{};
    ScaledArea area;
    columnReach_.span(left, right, area.left, area.right);
    rowReach_.span(top, bottom, area.top, area.bottom);
    if (area.empty() || area.left >= area.right) return ScaledArea{};
    return area;
}

const uint32_t* SmoothScaler::across(const ScaleSource& pixels, int j, int left, int right) {
    const int slot = j & 1;
    std::vector<uint32_t>& held = across_[slot];
    if (acrossRow_[slot] == j) {
        if (acrossLeft_[slot] <= left && right <= acrossRight_[slot])
            return held.data() + (left - acrossLeft_[slot]);
        // The next scaled rows ask for much the same columns of this row: it is scaled
        // again for them as well.
        const int wantedLeft = left;
        left = std::min(left, acrossLeft_[slot]);
        right = std::max(right, acrossRight_[slot]);
        scaleAcross(pixels, j, left, right, slot);
        return held.data() + (wantedLeft - left);
    }
    scaleAcross(pixels, j, left, right, slot);
    return held.data();
}

const uint32_t* SmoothScaler::rowWords(const ScaleSource& pixels, int j, int left, int right) {
    const auto offset = static_cast<std::size_t>(j) * kScreenWidth;
    if (pixels.words && j != kScreenHeight - 1) return pixels.words + offset;
    // The pixels from the first that column `left` mixes to the last that column
    // right - 1 mixes, and the words mixAcross reads past it.
    const auto from = static_cast<std::size_t>(first_[static_cast<std::size_t>(left)]);
    const auto to = std::min(
        static_cast<std::size_t>(first_[static_cast<std::size_t>(right - 1)]) + 2 + kReadPast,
        std::size_t{kScreenWidth});
    if (rowWords_.empty()) rowWords_.assign(kScreenWidth + kReadPast, 0);
    if (pixels.words) {
        // The last row's pair, and the words mixAcross reads at once, would reach past
        // the picture's end: a copy of the row with a few words more.
        std::memcpy(rowWords_.data() + from, pixels.words + offset + from,
                    (to - from) * sizeof(uint32_t));
    } else {
        wordsOfRow(pixels.page + offset, pixels.colours, rowWords_.data(), from, to);
    }
    return rowWords_.data();
}

void SmoothScaler::scaleAcross(const ScaleSource& pixels, int j, int left, int right, int slot) {
    mixAcross(rowWords(pixels, j, left, right), first_.data() + left, weights_.data() + left,
              across_[slot].data(), static_cast<std::size_t>(right - left));
    acrossRow_[slot] = j;
    acrossLeft_[slot] = left;
    acrossRight_[slot] = right;
}

void SmoothScaler::scale(ScaleSource pixels, ScaledArea area, uint32_t* out, std::size_t pitch) {
    area.left = std::max(area.left, 0);
    area.top = std::max(area.top, 0);
    area.right = std::min(area.right, width());
    area.bottom = std::min(area.bottom, height());
    if (area.empty() || area.left >= area.right) return;
    const auto count = static_cast<std::size_t>(area.right - area.left);
    forgetAcross();
    for (int y = area.top; y < area.bottom; ++y, out += pitch) {
        const Tap& tap = rows_[static_cast<std::size_t>(y)];
        const uint32_t* a = across(pixels, tap.index, area.left, area.right);
        if (tap.weight == 0) {
            std::memcpy(out, a, count * sizeof(uint32_t));
            continue;
        }
        const uint32_t* b = across(pixels, tap.index + 1, area.left, area.right);
        mixRows(a, b, tap.weight, out, count);
    }
}

void SmoothScaler::scaleChanged(ScaleSource pixels, const Changes& changes, const ChangedArea& band,
                                uint32_t* out, std::size_t pitch) {
    const int top = std::max(band.top, 0), bottom = std::min(band.bottom, kScreenHeight);
    if (top >= bottom) return;
    int firstRow = 0, lastRow = 0;
    rowReach_.span(top, bottom, firstRow, lastRow);
    forgetAcross();
    // Widens left..right-1 by the scaled columns that the changed columns of the
    // picture's row j reach; rows outside the band are another call's.
    const auto reachedFrom = [&](int j, int& left, int& right) {
        if (j < top || j >= bottom) return;
        const ChangedColumns changed = changes.rows[static_cast<std::size_t>(j)];
        if (changed.empty()) return;
        int from = 0, to = 0;
        columnReach_.span(changed.left, changed.right, from, to);
        if (from >= to) return;
        left = left < right ? std::min(left, from) : from;
        right = std::max(right, to);
    };
    for (int y = firstRow; y < lastRow; ++y) {
        const Tap& tap = rows_[static_cast<std::size_t>(y)];
        int left = 0, right = 0;
        reachedFrom(tap.index, left, right);
        if (tap.weight != 0) reachedFrom(tap.index + 1, left, right);
        if (left >= right) continue;
        const auto count = static_cast<std::size_t>(right - left);
        uint32_t* to = out + static_cast<std::size_t>(y) * pitch + static_cast<std::size_t>(left);
        const uint32_t* a = across(pixels, tap.index, left, right);
        if (tap.weight == 0) {
            std::memcpy(to, a, count * sizeof(uint32_t));
            continue;
        }
        const uint32_t* b = across(pixels, tap.index + 1, left, right);
        mixRows(a, b, tap.weight, to, count);
    }
}
