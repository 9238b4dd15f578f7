/*
 * Checks the palette code against the fixture's shared game state and machine: loading the fire
 * palette must set the firePalette flag and fill registers 17 to 255, and single register writes
 * must wrap out-of-range numbers. The ramp is tested twice, by formula and by literal values at
 * the band ends.
 */
#include "state/palette.h"

#include <gtest/gtest.h>

#include "render/render_fixture.h"

namespace {

class PaletteTest : public RenderTest {};

TEST_F(PaletteTest, FirePaletteRampsFromDarkRedToWhite) {
    // A marker colour that the ramp never produces, so registers 0 to 16 show whether the load
    // left them alone.
    for (int i = 0; i < 256; ++i) m.screen.palette[i] = {1, 2, 3};
    loadFirePalette(g, m);
    EXPECT_EQ(g.firePalette, 1);
    for (int i = 0; i <= 16; ++i) EXPECT_EQ(m.screen.palette[i], (Rgb6{1, 2, 3})) << i;
    for (int i = 17; i <= 255; ++i) {
        Rgb6 expected{60, 60, 60};
        if (i <= 46) {
            expected = {static_cast<uint8_t>(2 * i - 32), 0, 0};
        } else if (i <= 77) {
            expected = {60, static_cast<uint8_t>(2 * i - 92), 0};
        } else if (i <= 108) {
            expected = {60, 60, static_cast<uint8_t>(2 * i - 154)};
        }
        EXPECT_EQ(m.screen.palette[i], expected) << "register " << i;
    }
}

TEST_F(PaletteTest, FirePaletteAtTheEndsOfItsBands) {
    loadFirePalette(g, m);
    struct Case {
        int index;
        Rgb6 colour;
    };
    // Green and blue climb to 62, not 60, so register 108 is {60, 60, 62} and 109 steps back to
    // the flat 60.
    const Case cases[] = {{17, {2, 0, 0}},     {46, {60, 0, 0}},    {47, {60, 2, 0}},
                          {77, {60, 62, 0}},   {78, {60, 60, 2}},   {108, {60, 60, 62}},
                          {109, {60, 60, 60}}, {250, {60, 60, 60}}, {255, {60, 60, 60}}};
    for (const Case& c : cases) EXPECT_EQ(m.screen.palette[c.index], c.colour) << c.index;
}

TEST_F(PaletteTest, RegisterWritesKeepTheLowEightBits) {
    struct Case {
        int index, red, green, blue;
        int stored;
        Rgb6 colour;
    };
    // Index and components wrap modulo 256, not at the 6-bit limit of 63: index 263 lands in
    // register 7, -1 in 255, and a blue of 300 is stored as 44.
    const Case cases[] = {
        {255, 0, 0, 0, 255, {0, 0, 0}},          {6, 63, 0, 0, 6, {63, 0, 0}},
        {250, 63, 63, 63, 250, {63, 63, 63}},    {256 + 7, 0x1FF, 64 + 5, 0x100, 7, {0xFF, 69, 0}},
        {-1, -1, -256, 300, 255, {0xFF, 0, 44}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        m.screen.palette[c.stored] = {9, 9, 9};
        setPaletteRegister(m, c.index, c.red, c.green, c.blue);
        EXPECT_EQ(m.screen.palette[c.stored], c.colour);
    }
}

}  // namespace
