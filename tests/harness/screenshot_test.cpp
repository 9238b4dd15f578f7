// Screenshots: indexed PNGs that hold the page's indices and the colour registers.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "harness/screenshot.h"

namespace {

// Widening must be reversible: shifting the eight-bit value right by two gives the six-bit
// register back. For 42, 42 << 2 is 168 and 42 >> 4 is 2, which together make 170.
TEST(Screenshot, EverySixBitComponentWidensToEightBits) {
    for (int v = 0; v < 64; ++v) {
        int expected = static_cast<int>(std::lround(v * 255.0 / 63.0));
        // v << 2 | v >> 4 matches the exact scaling within one step, and is exact at the ends.
        EXPECT_NEAR(widenComponent(static_cast<uint8_t>(v)), expected, 1) << v;
        EXPECT_EQ(widenComponent(static_cast<uint8_t>(v)) >> 2, v) << v;
    }
    EXPECT_EQ(widenComponent(0), 0);
    EXPECT_EQ(widenComponent(63), 255);
    EXPECT_EQ(widenComponent(42), 170);
    EXPECT_EQ(widenComponent(21), 85);
}

TEST(Screenshot, WritesThePageIndicesAndThePalette) {
    std::vector<uint8_t> page(kPixelsPerPage, 0);
    page[0] = 250;
    // The last column of row 570 is index 456799. Marking one pixel far from the start shows up a
    // wrong row length or a shifted row, which a mark at index 0 alone would miss.
    page[static_cast<std::size_t>(570 * kScreenWidth + 799)] = 10;
    std::array<Rgb6, 256> palette{};
    palette[250] = {63, 63, 63};
    palette[10] = {21, 63, 21};
    std::string path = (std::filesystem::temp_directory_path() / "moxyl-shot-test.png").string();
    std::string error;
    ASSERT_TRUE(writeIndexedPng(path, page, palette, error)) << error;
    IndexedImage image;
    ASSERT_TRUE(readIndexedPng(path, image, error)) << error;
    EXPECT_EQ(image.width, 800);
    EXPECT_EQ(image.height, 600);
    EXPECT_EQ(image.pixels, page);
    EXPECT_EQ(image.palette, palette);
    // The image holds the palette twice: as six-bit registers, and here widened, so 21 reads 85
    // and 63 reads 255.
    EXPECT_EQ(image.rgb[10], (std::array<uint8_t, 3>{85, 255, 85}));
    std::filesystem::remove(path);
}

}  // namespace
