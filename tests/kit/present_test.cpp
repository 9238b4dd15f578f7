// Turning palette pages into display pixels, in the two byte orders the displays take.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "harness/screenshot.h"
#include "kit/present.h"

namespace {

// Every register gets its own components, so that each 6-bit value 0..63
// appears in every channel and no two channels of a register agree.
std::array<Rgb6, 256> everyComponent() {
    std::array<Rgb6, 256> palette{};
    for (int i = 0; i < 256; ++i) {
        palette[i] = Rgb6{static_cast<uint8_t>(i % 64), static_cast<uint8_t>((i + 21) % 64),
                          static_cast<uint8_t>((i + 42) % 64)};
    }
    return palette;
}

TEST(Present, ArgbWordsHoldRedGreenBlueFromTheTopByteDown) {
    auto palette = everyComponent();
    auto colours = argbColours(palette);
    for (int i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(colours[i] >> 24, 0xffu);
        EXPECT_EQ((colours[i] >> 16) & 0xff, widenComponent(palette[i].r));
        EXPECT_EQ((colours[i] >> 8) & 0xff, widenComponent(palette[i].g));
        EXPECT_EQ(colours[i] & 0xff, widenComponent(palette[i].b));
    }
}

TEST(Present, RgbaWordsLieInMemoryAsRedGreenBlueAlphaBytes) {
    auto palette = everyComponent();
    auto colours = rgbaColours(palette);
    for (int i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        uint8_t bytes[4];
        std::memcpy(bytes, &colours[i], 4);
        // The browser build runs little-endian; so do the machines the tests run on.
        EXPECT_EQ(bytes[0], widenComponent(palette[i].r));
        EXPECT_EQ(bytes[1], widenComponent(palette[i].g));
        EXPECT_EQ(bytes[2], widenComponent(palette[i].b));
        EXPECT_EQ(bytes[3], 0xff);
    }
}

TEST(Present, EveryPixelOfThePageTakesItsRegistersColour) {
    std::vector<uint8_t> page(kPixelsPerPage);
    for (int i = 0; i < kPixelsPerPage; ++i) page[i] = static_cast<uint8_t>((i * 7 + i / kScreenWidth) & 0xff);
    auto colours = rgbaColours(everyComponent());
    std::vector<uint32_t> out(kPixelsPerPage, 0);
    pageToArgb(page, colours, out.data());
    for (int i : {0, 1, kScreenWidth - 1, kScreenWidth, kPixelsPerPage / 2, kPixelsPerPage - 1}) {
        EXPECT_EQ(out[i], colours[page[i]]) << "pixel " << i;
    }
    for (int i = 0; i < kPixelsPerPage; ++i) {
        if (out[i] != colours[page[i]]) {
            ADD_FAILURE() << "pixel " << i << " differs";
            break;
        }
    }
}

}  // namespace
