/*
 * Turns pages of one-byte colour registers into 32-bit pixels. The palette first becomes a table
 * of 256 packed colours, and each pixel is then a lookup in it. A page is converted whole, or only
 * in the rows that differ from a copy of what was last shown or that hold a recoloured register.
 * That copy and the output must both persist between calls.
 */
#include "gfx/present.h"

#include <cstring>

#include "gfx/screenshot.h"

std::array<uint32_t, 256> argbColours(const std::array<Rgb6, 256>& palette) {
    std::array<uint32_t, 256> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const Rgb6& c = palette[i];
        colours[i] = 0xff000000u | uint32_t{widenComponent(c.r)} << 16 |
                     uint32_t{widenComponent(c.g)} << 8 | widenComponent(c.b);
    }
    return colours;
}

// Red and blue trade places against argbColours, so on a little-endian machine the bytes lie in
// memory as R, G, B, A.
std::array<uint32_t, 256> rgbaColours(const std::array<Rgb6, 256>& palette) {
    std::array<uint32_t, 256> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const Rgb6& c = palette[i];
        colours[i] = 0xff000000u | uint32_t{widenComponent(c.b)} << 16 |
                     uint32_t{widenComponent(c.g)} << 8 | widenComponent(c.r);
    }
    return colours;
}

void pageToArgb(const std::vector<uint8_t>& page, const std::array<uint32_t, 256>& colours,
                uint32_t* out) {
    const uint8_t* in = page.data();
    for (int i = 0; i < kPixelsPerPage; ++i) out[i] = colours[in[i]];
}

namespace {

// Eight pixels at a time: most of a page is black, and black is seldom recoloured.
bool holdsAny(const uint8_t* row, const std::array<bool, 256>& registers) {
    static_assert(kScreenWidth % 8 == 0);
    const bool black = registers[0];
    for (int x = 0; x < kScreenWidth; x += 8) {
        uint64_t eight = 0;
        std::memcpy(&eight, row + x, sizeof eight);
        // Eight zero bytes hold only register 0, so they matter only when black itself was
        // recoloured.
        if (eight == 0 && !black) continue;
        for (int i = 0; i < 8; ++i) {
            if (registers[row[x + i]]) return true;
        }
    }
    return false;
}

}  // namespace

RowSpan convertChangedRows(const std::vector<uint8_t>& page, std::vector<uint8_t>& shown,
                           const std::array<uint32_t, 256>& colours, uint32_t* out,
                           const std::array<bool, 256>* recoloured) {
    RowSpan span{kScreenHeight, 0};
    for (int y = 0; y < kScreenHeight; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * kScreenWidth;
        const uint8_t* in = page.data() + at;
        uint8_t* was = shown.data() + at;
        // Unchanged registers still need converting when their colours changed; with a null
        // `recoloured` only the pixels count.
        if (std::memcmp(in, was, kScreenWidth) == 0 && !(recoloured && holdsAny(in, *recoloured))) continue;
        for (int x = 0; x < kScreenWidth; ++x) out[at + static_cast<std::size_t>(x)] = colours[in[x]];
        std::memcpy(was, in, kScreenWidth);
        if (span.first > y) span.first = y;
        // The end is exclusive: changes in rows 10 and 20 alone give 10 to 21, unchanged rows
        // between included.
        span.end = y + 1;
    }
    return span.empty() ? RowSpan{} : span;
}
