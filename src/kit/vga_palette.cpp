// The standard VGA 256-colour palette that the mode set loads, built by a small
// generator rather than typed out: the sixteen text colours, sixteen greys, then
// nine ramps of 24 hues (high, medium and low saturation at high, medium and low
// intensity), then eight blacks.

#include "kit/kit.h"

namespace {

// The five component levels of one hue ramp, weakest first. A ramp walks the
// colour wheel from blue through magenta, red, yellow, green and cyan back
// towards blue, four steps between neighbours.
using Levels = std::array<uint8_t, 5>;

constexpr std::array<Levels, 9> kRampLevels{{
    {0, 16, 31, 47, 63},   // high intensity, high saturation
    {31, 39, 47, 55, 63},  // high intensity, medium saturation
    {45, 49, 54, 58, 63},  // high intensity, low saturation
    {0, 7, 14, 21, 28},    // medium intensity
    {14, 17, 21, 24, 28},
    {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},     // low intensity
    {8, 10, 12, 14, 16},
    {11, 12, 13, 15, 16},
}};

constexpr Rgb6 rampEntry(const Levels& l, int step) {
    const uint8_t lo = l[0];
    const uint8_t hi = l[4];
    if (step <= 4) return {l[static_cast<size_t>(step)], lo, hi};       // blue to magenta
    if (step <= 8) return {hi, lo, l[static_cast<size_t>(8 - step)]};   // to red
    if (step <= 12) return {hi, l[static_cast<size_t>(step - 8)], lo};  // to yellow
    if (step <= 16) return {l[static_cast<size_t>(16 - step)], hi, lo}; // to green
    if (step <= 20) return {lo, hi, l[static_cast<size_t>(step - 16)]}; // to cyan
    return {lo, l[static_cast<size_t>(24 - step)], hi};                 // back towards blue
}

constexpr std::array<Rgb6, 256> makePalette() {
    std::array<Rgb6, 256> p{};
    constexpr std::array<Rgb6, 16> text{{{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                         {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                         {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                         {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}}};
    constexpr std::array<uint8_t, 16> greys{0,  5,  8,  11, 14, 17, 20, 24,
                                            28, 32, 36, 40, 45, 50, 56, 63};
    for (size_t i = 0; i < 16; ++i) {
        p[i] = text[i];
        p[16 + i] = {greys[i], greys[i], greys[i]};
    }
    size_t at = 32;
    for (const Levels& l : kRampLevels) {
        for (int step = 0; step < 24; ++step) p[at++] = rampEntry(l, step);
    }
    // 248..255 stay black.
    return p;
}

}  // namespace

const std::array<Rgb6, 256>& defaultVgaPalette() {
    static constexpr std::array<Rgb6, 256> palette = makePalette();
    return palette;
}
