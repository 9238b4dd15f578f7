#include "kit/smooth_scale.h"

#include <algorithm>
#include <cstring>

namespace {

// a and b mixed byte by byte, b by w out of 256: two bytes of each in one multiply, which
// cannot carry into the next, as 255 * 256 fits in sixteen bits.
inline uint32_t mix(uint32_t a, uint32_t b, uint32_t w) {
    const uint32_t v = 256 - w;
    const uint32_t low = (((a & 0x00ff00ffu) * v + (b & 0x00ff00ffu) * w) >> 8) & 0x00ff00ffu;
    const uint32_t high = (((a >> 8) & 0x00ff00ffu) * v + ((b >> 8) & 0x00ff00ffu) * w) & 0xff00ff00u;
    return low | high;
}

}  // namespace

SmoothScaler::SmoothScaler(int width, int height, int multiple)
    : multiple_(std::max(1, multiple)),
      columns_(taps(std::max(1, width), kScreenWidth, multiple_)),
      rows_(taps(std::max(1, height), kScreenHeight, multiple_)) {}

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

void SmoothScaler::reachOf(const std::vector<Tap>& taps, int from, int to, int& first,
                           int& last) {
    first = 0;
    last = 0;
    const int size = static_cast<int>(taps.size());
    for (int x = 0; x < size; ++x) {
        const Tap& t = taps[static_cast<std::size_t>(x)];
        const bool reached = (t.index >= from && t.index < to) ||
                             (t.weight > 0 && t.index + 1 >= from && t.index + 1 < to);
        if (!reached) continue;
        if (last == 0) first = x;
        last = x + 1;
    }
}

ScaledArea SmoothScaler::reach(int left, int top, int right, int bottom) const {
    ScaledArea area;
    if (left >= right || top >= bottom) return area;
    reachOf(columns_, left, right, area.left, area.right);
    reachOf(rows_, top, bottom, area.top, area.bottom);
    if (area.empty()) return ScaledArea{};
    return area;
}

void SmoothScaler::scaleRow(const uint32_t* row, int left, int right, uint32_t* out) const {
    const Tap* tap = columns_.data() + left;
    for (int x = left; x < right; ++x, ++tap, ++out) {
        const uint32_t a = row[tap->index];
        // Weight 0: one pixel of the picture alone (index + 1 may lie past the row).
        *out = tap->weight == 0 ? a : mix(a, row[tap->index + 1], tap->weight);
    }
}

void SmoothScaler::scale(const uint32_t* pixels, ScaledArea area, uint32_t* out,
                         std::size_t pitch) {
    area.left = std::max(area.left, 0);
    area.top = std::max(area.top, 0);
    area.right = std::min(area.right, width());
    area.bottom = std::min(area.bottom, height());
    if (area.empty()) return;
    const auto across = static_cast<std::size_t>(area.right - area.left);
    for (auto& row : across_) row.resize(across);
    acrossRow_[0] = acrossRow_[1] = -1;
    // Row j of the picture scaled across, kept in slot j & 1: the two rows a scaled row mixes
    // are always in different slots.
    auto scaledAcross = [&](int j) -> const uint32_t* {
        const int slot = j & 1;
        if (acrossRow_[slot] != j) {
            scaleRow(pixels + static_cast<std::size_t>(j) * kScreenWidth, area.left, area.right,
                     across_[slot].data());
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
        const uint32_t w = tap.weight;
        for (std::size_t x = 0; x < across; ++x) out[x] = mix(a[x], b[x], w);
    }
}
