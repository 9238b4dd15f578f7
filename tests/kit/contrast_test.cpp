// The readable-contrast view: which colours it changes and how far, and the speed gauge
// it marks.
#include "kit/contrast.h"

#include <gtest/gtest.h>

#include "kit/kit.h"

namespace {

double brightness(Rgb6 c) {
    return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
}

struct Mapped {
    int index;
    Rgb6 from, to;
};

void PrintTo(const Mapped& m, std::ostream* os) {
    *os << "register " << m.index << " (" << int{m.from.r} << "," << int{m.from.g} << ","
        << int{m.from.b} << ")";
}

class Readable : public testing::TestWithParam<Mapped> {};

INSTANTIATE_TEST_SUITE_P(
    Colours, Readable,
    testing::Values(
        // The instructions' blue, lifted to a middle grey's brightness, still blue.
        Mapped{1, {0, 0, 42}, {22, 22, 49}},
        // Black stays black, in any register.
        Mapped{0, {0, 0, 0}, {0, 0, 0}}, Mapped{1, {0, 0, 0}, {0, 0, 0}},
        // The pulsing registers at the dark end of their pulse: a readable level.
        Mapped{11, {0, 0, 0}, {0, 40, 0}}, Mapped{12, {0, 0, 0}, {40, 0, 0}},
        Mapped{13, {1, 0, 0}, {40, 0, 0}},
        // 47 is blue: its floor is lifted on as a dark blue is.
        Mapped{47, {0, 0, 0}, {22, 22, 48}},
        // At their bright end as they are.
        Mapped{11, {0, 63, 0}, {0, 63, 0}}, Mapped{12, {63, 0, 0}, {63, 0, 0}},
        // The same registers holding other colours (the fire palette, the VGA's own) are
        // left alone.
        Mapped{47, {60, 2, 0}, {60, 2, 0}}, Mapped{13, {63, 21, 63}, {63, 21, 63}},
        // Not a blue, or bright enough: as it is.
        Mapped{4, {42, 0, 0}, {42, 0, 0}}, Mapped{9, {21, 21, 63}, {21, 21, 63}},
        Mapped{200, {10, 10, 10}, {10, 10, 10}}, Mapped{100, {0, 42, 42}, {0, 42, 42}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_P(Readable, ShowsTheColourAsTheViewSays) {
    const Mapped& m = GetParam();
    EXPECT_EQ(readableColour(m.index, m.from), m.to);
}

// Over every colour a register can hold: a blue ends at least as bright as a middle grey
// and still blue, nothing else changes outside the pulsing registers, and no colour gets
// darker.
TEST(ReadableView, LiftsEveryDarkBlueAndNothingElse) {
    for (int r = 0; r < 64; r += 3) {
        for (int g = 0; g < 64; g += 3) {
            for (int b = 0; b < 64; ++b) {
                const Rgb6 c{static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                             static_cast<uint8_t>(b)};
                const Rgb6 shown = readableColour(200, c);
                const bool darkBlue = b > r && b > g && brightness(c) < 24;
                if (!darkBlue) {
                    ASSERT_EQ(shown, c) << r << "," << g << "," << b;
                    continue;
                }
                ASSERT_GE(brightness(shown), 23.5) << r << "," << g << "," << b;
                ASSERT_GE(shown.b, shown.r);
                ASSERT_GE(shown.r, c.r);
                ASSERT_GE(shown.g, c.g);
                ASSERT_GE(shown.b, c.b);
            }
        }
    }
}

// The pulse still pulses: every step of it up shows brighter.
TEST(ReadableView, KeepsThePulseInStepsUp) {
    for (int level = 1; level < 64; ++level) {
        const Rgb6 lower{0, static_cast<uint8_t>(level - 1), 0},
            upper{0, static_cast<uint8_t>(level), 0};
        EXPECT_LE(readableColour(11, lower).g, readableColour(11, upper).g) << level;
    }
    EXPECT_LT(readableColour(11, {0, 0, 0}).g, readableColour(11, {0, 63, 0}).g);
}

TEST(ReadableView, TheWordsAreThePalettesThroughTheMapping) {
    std::array<Rgb6, 256> palette{};
    palette[1] = {0, 0, 42};
    palette[15] = {63, 63, 63};
    const auto argb = readableArgbColours(palette);
    const auto rgba = readableRgbaColours(palette);
    EXPECT_EQ(argb[1], 0xFF000000u | uint32_t{widenComponent(22)} << 16 |
                           uint32_t{widenComponent(22)} << 8 | widenComponent(49));
    EXPECT_EQ(argb[15], 0xFFFFFFFFu);
    EXPECT_EQ(rgba[1], 0xFF000000u | uint32_t{widenComponent(49)} << 16 |
                           uint32_t{widenComponent(22)} << 8 | widenComponent(22));
}

// The gauge as the title screen draws it: a grey frame around a black slot.
std::vector<uint8_t> pageWithGauge() {
    Screen s;
    fillBox(s, kModeReplace, 7, 350, 184, 450, 203);
    fillBox(s, kModeReplace, 0, 352, 186, 448, 201);
    return s.page(s.drawPage);
}

TEST(SpeedGauge, IsKnownByItsFrameAlone) {
    std::vector<uint8_t> page = pageWithGauge();
    EXPECT_TRUE(showsSpeedGauge(page));
    // The bar in the slot, anywhere, changes nothing.
    page[190 * kScreenWidth + 400] = 11;
    EXPECT_TRUE(showsSpeedGauge(page));
    // A frame with a gap, or none: not the gauge.
    std::vector<uint8_t> gap = pageWithGauge();
    gap[203 * kScreenWidth + 400] = 0;
    EXPECT_FALSE(showsSpeedGauge(gap));
    EXPECT_FALSE(showsSpeedGauge(std::vector<uint8_t>(kPixelsPerPage, 0)));
    EXPECT_FALSE(showsSpeedGauge({}));
}

// The marks point up at the bar's first and last place, below the frame.
TEST(SpeedGauge, MarksStandBelowTheFrameAtTheBarsEnds) {
    std::vector<uint32_t> pixels(kPixelsPerPage, 0);
    drawSpeedGaugeMarks(pixels.data());
    for (int x : {353, 447}) {
        EXPECT_EQ(pixels[206 * kScreenWidth + x], 0xFFFFFFFFu) << x;
        EXPECT_EQ(pixels[206 * kScreenWidth + x + 1], 0u) << "the tip is one pixel";
        EXPECT_EQ(pixels[210 * kScreenWidth + x - 4], 0xFFFFFFFFu);
    }
    for (int y = 0; y <= 205; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) ASSERT_EQ(pixels[y * kScreenWidth + x], 0u);
    }
}

}  // namespace
