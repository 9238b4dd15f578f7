#include "kit/smooth_scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// A picture of every colour in a pattern with sharp edges: what smoothing mixes.
std::vector<uint32_t> patterned() {
    std::vector<uint32_t> pixels(kPixelsPerPage);
    uint32_t state = 12345;
    for (auto& p : pixels) {
        state = state * 1664525u + 1013904223u;
        p = 0xff000000u | (state >> 8);
    }
    return pixels;
}

std::vector<uint32_t> scaledWhole(SmoothScaler& scaler, const std::vector<uint32_t>& pixels) {
    std::vector<uint32_t> out(static_cast<std::size_t>(scaler.width()) *
                              static_cast<std::size_t>(scaler.height()));
    scaler.scale(pixels.data(), ScaledArea{0, 0, scaler.width(), scaler.height()}, out.data(),
                 static_cast<std::size_t>(scaler.width()));
    return out;
}

struct Size {
    int width, height, multiple;
};

void PrintTo(const Size& s, std::ostream* os) {
    *os << s.width << 'x' << s.height << " through " << s.multiple << " times";
}

class SmoothScale : public testing::TestWithParam<Size> {};

INSTANTIATE_TEST_SUITE_P(Sizes, SmoothScale,
                         testing::Values(Size{1000, 750, 1}, Size{1440, 1080, 1}, Size{933, 700, 1},
                                         Size{640, 480, 1}, Size{1700, 1275, 2}, Size{1, 1, 1}));

// A pixel changed in the picture changes the scaled picture only inside its reach, and
// the reach scaled again alone gives exactly what scaling everything again gives: a
// window sent only what changed shows what a window drawn whole would.
TEST_P(SmoothScale, APartScaledAloneIsThatPartOfTheWhole) {
    const Size size = GetParam();
    SmoothScaler scaler(size.width, size.height, size.multiple);
    ASSERT_EQ(scaler.width(), size.width);
    ASSERT_EQ(scaler.height(), size.height);
    std::vector<uint32_t> pixels = patterned();
    std::vector<uint32_t> before = scaledWhole(scaler, pixels);
    const struct {
        int left, top, right, bottom;
    } changes[] = {{0, 0, 1, 1},        {799, 599, 800, 600}, {400, 300, 401, 301},
                   {17, 233, 250, 240}, {0, 0, 800, 600},     {793, 5, 800, 6}};
    for (const auto& c : changes) {
        for (int y = c.top; y < c.bottom; ++y)
            for (int x = c.left; x < c.right; ++x)
                pixels[static_cast<std::size_t>(y * kScreenWidth + x)] ^= 0x00a5c3e1u;
        std::vector<uint32_t> after = scaledWhole(scaler, pixels);
        ScaledArea reach = scaler.reach(c.left, c.top, c.right, c.bottom);
        std::vector<uint32_t> patched = before;
        const auto width = static_cast<std::size_t>(size.width);
        // (A picture scaled down far enough passes some pixels over: their reach is empty.)
        if (!reach.empty())
            scaler.scale(pixels.data(), reach,
                         patched.data() + static_cast<std::size_t>(reach.top) * width +
                             static_cast<std::size_t>(reach.left),
                         width);
        int changed = 0;
        for (int y = 0; y < size.height; ++y) {
            for (int x = 0; x < size.width; ++x) {
                const std::size_t at =
                    static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x);
                ASSERT_EQ(patched[at], after[at])
                    << "scaled pixel " << x << ", " << y << " after a change at " << c.left << ", "
                    << c.top;
                changed += after[at] != before[at];
            }
        }
        EXPECT_EQ(changed > 0, !reach.empty());
        before = after;
    }
}

// The pixels of `after` that differ from `before`, as the window's picture reports them:
// each row's changed columns, in bands.
Changes changesBetween(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after) {
    Changes changes;
    for (int y = 0; y < kScreenHeight; ++y) {
        int left = kScreenWidth, right = 0;
        for (int x = 0; x < kScreenWidth; ++x) {
            const auto at = static_cast<std::size_t>(y * kScreenWidth + x);
            if (before[at] == after[at]) continue;
            left = std::min(left, x);
            right = x + 1;
        }
        if (right > left) changes.addRow(y, left, right);
    }
    return changes;
}

// A slanting line, text-like blocks far apart and a few lone pixels, changed and scaled
// again strip by strip: the same as the whole picture scaled again.
TEST_P(SmoothScale, TheChangedRowsScaledAgainGiveTheWholeScaledAgain) {
    const Size size = GetParam();
    SmoothScaler scaler(size.width, size.height, size.multiple);
    std::vector<uint32_t> pixels = patterned();
    std::vector<uint32_t> patched = scaledWhole(scaler, pixels);
    const std::vector<uint32_t> before = pixels;
    for (int t = 0; t < 180; ++t) {  // the ramp's slope, one pixel across and then two
        const int x = 80 + t + t / 2, y = 570 - t;
        pixels[static_cast<std::size_t>(y * kScreenWidth + x)] ^= 0x00ffffffu;
    }
    for (int y = 0; y < 14; ++y)
        for (int x : {3, 4, 300, 301, 795, 799})
            pixels[static_cast<std::size_t>(y * kScreenWidth + x)] += 1;
    for (int y : {0, 250, 599}) pixels[static_cast<std::size_t>(y * kScreenWidth + 799 - y)] = 0;
    const Changes changes = changesBetween(before, pixels);
    ASSERT_GT(changes.count, 1);
    const auto width = static_cast<std::size_t>(size.width);
    for (int i = 0; i < changes.count; ++i)
        scaler.scaleChanged(pixels.data(), changes, changes.bands[i], patched.data(), width);
    const std::vector<uint32_t> whole = scaledWhole(scaler, pixels);
    for (std::size_t at = 0; at < whole.size(); ++at)
        ASSERT_EQ(patched[at], whole[at]) << "scaled pixel " << at % width << ", " << at / width;
}

// Weights add up to the whole: a page of one colour stays that colour, byte for byte.
TEST_P(SmoothScale, KeepsAColourOfOnePieceAsItIs) {
    const Size size = GetParam();
    SmoothScaler scaler(size.width, size.height, size.multiple);
    std::vector<uint32_t> pixels(kPixelsPerPage, 0xff13fe80u);
    for (uint32_t p : scaledWhole(scaler, pixels)) ASSERT_EQ(p, 0xff13fe80u);
}

// At a whole multiple itself nothing is mixed: each pixel is repeated.
TEST(SmoothScaleAtAWholeMultiple, RepeatsEachPixel) {
    SmoothScaler scaler(2400, 1800, 3);
    std::vector<uint32_t> pixels = patterned();
    std::vector<uint32_t> out = scaledWhole(scaler, pixels);
    for (int y = 0; y < 1800; ++y)
        for (int x = 0; x < 2400; ++x)
            ASSERT_EQ(out[static_cast<std::size_t>(y) * 2400 + static_cast<std::size_t>(x)],
                      pixels[static_cast<std::size_t>(y / 3 * kScreenWidth + x / 3)])
                << x << ", " << y;
    ScaledArea reach = scaler.reach(10, 20, 11, 21);
    EXPECT_EQ(reach.left, 30);
    EXPECT_EQ(reach.right, 33);
    EXPECT_EQ(reach.top, 60);
    EXPECT_EQ(reach.bottom, 63);
}

// Halfway between two pixels of the picture the scaled pixel is their mean, byte by byte.
TEST(SmoothScaleBetweenPixels, MixesEachByteAlone) {
    SmoothScaler scaler(1600 - 1, 1200 - 1, 1);  // not quite twice: every pixel mixes
    std::vector<uint32_t> pixels(kPixelsPerPage);
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            pixels[static_cast<std::size_t>(y * kScreenWidth + x)] =
                x % 2 ? 0xff00ff00u : 0xffff00ffu;
    std::vector<uint32_t> out = scaledWhole(scaler, pixels);
    // The middle of scaled column 1 lies a quarter of the way from picture column 0 (magenta)
    // to column 1 (green): 64 out of 256 of the green.
    const uint32_t p = out[1];
    EXPECT_EQ(p >> 24, 0xffu);
    EXPECT_EQ((p >> 8) & 0xff, 255u * 64 / 256);
    EXPECT_EQ((p >> 16) & 0xff, 255u * 192 / 256);
    EXPECT_EQ(p & 0xff, 255u * 192 / 256);
}

}  // namespace
