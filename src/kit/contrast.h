// The readable-contrast view: the colours a display shows, mapped for legibility. The
// game's pages and colour registers stay as they are (screenshots, traces and clips
// read those); only the colour each register is shown in changes, and it is off unless
// the player asks for it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kit/kit.h"
#include "kit/shown_picture.h"

// The colour register `index` holding `colour` is shown in, in the readable view:
// - a dark blue (blue the strongest of the three, the colour darker than a middle grey)
//   is lifted towards white until it is as bright as one: the blue of the instructions,
//   the credits and the heading cells, which black nearly swallows;
// - the four registers the options screen pulses (11 the chosen mode and the speed bar,
//   12 and 13 the title letters and "fastest", 47 "slowest"), while they hold their
//   pulse's one hue, never fall below a readable level of it: the pulse runs between
//   that level and full brightness instead of down to black.
// Every other colour, black among them, is shown as it is.
Rgb6 readableColour(int index, Rgb6 colour);
std::array<Rgb6, 256> readablePalette(const std::array<Rgb6, 256>& palette);

// As argbColours and rgbaColours (kit/present.h), through readablePalette.
std::array<uint32_t, 256> readableArgbColours(const std::array<Rgb6, 256>& palette);
std::array<uint32_t, 256> readableRgbaColours(const std::array<Rgb6, 256>& palette);

// The title screen's speed gauge, known by its grey frame (colour 7, two pixels wide,
// around the slot at 352..448 x 186..201) on `page`.
bool showsSpeedGauge(const std::vector<uint8_t>& page);
// Marks below the gauge at the two ends of the bar's travel (the fastest and the
// slowest setting that shows a bar), so the bar's place between them reads at a glance:
// their rows and columns, and the marks drawn over 800 x 600 words, rows `pitch` apart.
Changes speedGaugeMarksArea();
void drawSpeedGaugeMarks(uint32_t* pixels, std::size_t pitch = kScreenWidth);
