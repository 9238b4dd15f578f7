/*
 * Works out the 32-bit word of each colour register once, so that converting a page takes one
 * table look-up a pixel, whichever of the two byte orders the table holds.
 */
#include "kit/present.h"

#include <algorithm>

std::array<uint32_t, 256> argbColours(const std::array<Rgb6, 256>& palette) {
    std::array<uint32_t, 256> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const Rgb6& c = palette[i];
        // Alpha is always 255; a register of (63, 32, 0) becomes 0xffff8200.
        colours[i] = 0xff000000u | uint32_t{widenComponent(c.r)} << 16 |
                     uint32_t{widenComponent(c.g)} << 8 | widenComponent(c.b);
    }
    return colours;
}

std::array<uint32_t, 256> rgbaColours(const std::array<Rgb6, 256>& palette) {
    std::array<uint32_t, 256> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const Rgb6& c = palette[i];
        // Red takes the lowest byte here, so the same (63, 32, 0) becomes 0xff0082ff.
        colours[i] = 0xff000000u | uint32_t{widenComponent(c.b)} << 16 |
                     uint32_t{widenComponent(c.g)} << 8 | widenComponent(c.r);
    }
    return colours;
}

void pageToArgb(const std::vector<uint8_t>& page, const std::array<uint32_t, 256>& colours,
                uint32_t* out, std::size_t pitch) {
    const uint8_t* in = page.data();
    // Only `out` steps by `pitch`: at 1024, the 224 words after each row stay untouched.
    for (int y = 0; y < kScreenHeight; ++y, in += kScreenWidth, out += pitch) {
        std::transform(in, in + kScreenWidth, out, [&colours](uint8_t i) { return colours[i]; });
    }
}
